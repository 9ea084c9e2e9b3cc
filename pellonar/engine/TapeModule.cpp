#include "TapeModule.h"

#include "Law.h"
#include "Moment.h"
#include "Settings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pln
{

namespace
{
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A read position behind the write index split once per sample, for both lines (they share
// length and write index): i = floor(write - delay) and the fraction f.
struct ReadPoint
{
    int index;
    float fraction;
};

ReadPoint readPoint(int write, double delay)
{
    const double position = static_cast<double>(write) - delay;
    // floor without the library call: the line is far shorter than 2^31 samples.
    auto whole = static_cast<int>(position);
    whole -= static_cast<double>(whole) > position ? 1 : 0;
    return {whole, static_cast<float>(position - static_cast<double>(whole))};
}

// The four-point cubic at a read point; an integral delay returns the stored sample exactly.
float readCubic(const DelayLine& line, ReadPoint at)
{
    const int i = at.index;
    const float f = at.fraction;
    const float* s = line.samples.data();
    const float p0 = s[(i - 1) & line.mask];
    const float p1 = s[i & line.mask];
    const float p2 = s[(i + 1) & line.mask];
    const float p3 = s[(i + 2) & line.mask];
    return ((((p3 - p0) * 0.5f + (p1 - p2) * 1.5f) * f + (-0.5f * p3 + 2.0f * p2 - 2.5f * p1 + p0)) * f
            + (p2 - p0) * 0.5f)
               * f
           + p1;
}

// Settings and moment values arrive in range from the engine; NaN reads as the bottom.
float unit(float v)
{
    return v > 0.0f ? std::min(v, 1.0f) : 0.0f;
}
} // namespace

int tapeBaseDelay(double sampleRate)
{
    return std::max(4, static_cast<int>(std::nearbyint(0.01 * sampleRate)));
}

void TapeState::prepare(double rate)
{
    sampleRate = rate;
    baseDelay = tapeBaseDelay(rate);
    lineLeft.prepareSeconds(kLineSeconds, rate);
    lineRight.prepareSeconds(kLineSeconds, rate);
    hissCoefficient = static_cast<float>(poleHz(7000.0, rate));
    bandCoefficient = static_cast<float>(poleHz(3000.0, rate));
    envelopeAttack = static_cast<float>(poleSeconds(0.0003, rate));
    envelopeRelease = static_cast<float>(poleSeconds(0.04, rate));
    match.setup(0.25118864f, 7.943283f, static_cast<float>(poleSeconds(0.8, rate)));
    reset();
}

void TapeState::reset()
{
    lineLeft.clear();
    lineRight.clear();
    clearRunningState();
    asleep = true;
}

void TapeState::clearRunningState()
{
    display = 0.0f;
    offset = 0.0f;
    hissLevel = 0.0f;
    cutoff = 18000.0f;
    age = -1.0f;
    lastAge = -1.0f;
    envelope = 0.0f;
    hissState = 0.0f;
    for (auto& c : channels)
        c = Channel{};
    lowCutCoefficient = static_cast<float>(poleHz(8.0, sampleRate));
    match.reset();
}

void TapeState::passDelayed(float* left, float* right, int count)
{
    for (int n = 0; n < count; ++n)
    {
        lineLeft.push(left[n]);
        lineRight.push(right[n]);
        left[n] = lineLeft.ago(baseDelay);
        right[n] = lineRight.ago(baseDelay);
    }
}

float TapeState::nextWhite()
{
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    return static_cast<float>(noise & 0xFFFFFFu) * (1.0f / 8388608.0f) - 1.0f;
}

void TapeState::run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
                    float levelStart, float levelEnd)
{
    if (levelsOff(levelStart, levelEnd))
    {
        if (fallAsleep())
            clearRunningState();
        passDelayed(left, right, count);
        return;
    }
    asleep = false;

    const double sr = sampleRate;
    const int N = count;
    const float drive = unit(settings.tapeDrive);
    const float wear = unit(settings.tapeWear);
    const double K = unit(moment.kaputt);
    const double t = moment.seconds;
    const auto seed = static_cast<std::uint32_t>(moment.seed);

    // Age glides over 80 ms per step.
    age = glideChoice(age, static_cast<float>(std::clamp(settings.tapeAge, 0, 2)), N, 0.08, sr);
    const float a = std::clamp(age, 0.0f, 2.0f);

    // Wow and flutter in milliseconds.
    const double depth = (2.0 * K + 1.0) * wear * 2.5;
    const double wow = depth * (0.5 * std::sin(kTwoPi * 0.55 * t) + 0.22 * std::sin(kTwoPi * 0.8305 * t + 1.3)
                                + 0.28 * smoothNoise(seed, 0x77, 0.9 * t) + 0.12 * smoothNoise(seed, 0x78, 2.3 * t));
    const double flutter = wear * (K + 1.0) * 0.12
                           * (0.45 * std::sin(kTwoPi * 6.5 * t) + 0.25 * std::sin(kTwoPi * 9.685 * t + 0.7)
                              + 0.4 * smoothNoise(seed, 0x79, 21.0 * t));

    // The tape's reaction to a shake or accident: drag, jolt or warble.
    const double amount = moment.kickAmount;
    const double q = moment.kickLevel;
    double kick = 0.0;
    double limit = 0.6; // samples of offset change per sample
    if (moment.tapeKickKind == 1)
    {
        kick = -5.0 * amount * q;
        limit = 0.15;
    }
    else if (moment.tapeKickKind == 2)
        kick = 3.0 * amount * q * (1.0 - std::cos(kTwoPi * 5.5 * moment.sinceKick));
    else
        kick = 180.0 * amount * q * q;

    const float oldOffset = offset;
    const auto target = static_cast<float>((wow + flutter + kick) * sr / 1000.0);
    offset = moveToward(offset, target, static_cast<float>(limit * N));
    if (!std::isfinite(offset)) // a non-finite kick from outside must not poison the delay
        offset = 0.0f;

    display = depth > 0.0 ? static_cast<float>(std::clamp(wow / 7.5, -1.0, 1.0)) : 0.0f;

    // Tone: 18 kHz down to 4 kHz as the tape dulls.
    const double dullness = std::clamp(lerp3(law::kAgeDull, a) + 0.35 * drive + 0.3 * K, 0.0, 1.0);
    cutoff = static_cast<float>(18000.0 * std::pow(0.22222222, dullness));
    {
        const double w = kTwoPi * std::min(0.45 * sr, static_cast<double>(cutoff)) / sr;
        const double cw = std::cos(w);
        const double alpha = std::sin(w) / 1.3;
        const double a0 = 1.0 + alpha;
        toneB0 = static_cast<float>((1.0 - cw) / 2.0 / a0);
        toneB1 = static_cast<float>((1.0 - cw) / a0);
        toneB2 = toneB0;
        toneA1 = static_cast<float>(-2.0 * cw / a0);
        toneA2 = static_cast<float>((1.0 - alpha) / a0);
    }

    const double driveGain = std::pow(10.0, (lerp3(law::kAgeDriveDb, a) + 24.0 * drive + 6.0 * K) / 20.0);
    lowCutCoefficient = static_cast<float>(poleHz(lerp3(law::kAgeLowHz, a), sr));
    const double bias = 0.12 * drive + 0.1 * K;
    const double tanhBias = std::tanh(bias);

    // Head bump: redesigned only while the age moves.
    constexpr float bumpDamping = 1.25f;
    if (age != lastAge)
    {
        lastAge = age;
        const double f = std::max(20.0, static_cast<double>(lerp3(law::kBumpHz, a)));
        const double g = std::tan(std::numbers::pi * std::min(0.45 * sr, f) / sr);
        const double g1 = 1.0 / (1.0 + g * (g + bumpDamping));
        bumpG1 = static_cast<float>(g1);
        bumpG2 = static_cast<float>(g * g1);
        bumpG3 = static_cast<float>(g * g * g1);
    }
    const auto bumpGain = static_cast<float>(std::pow(10.0, lerp3(law::kBumpDb, a) / 20.0));
    const float bumpMix = bumpDamping * (bumpGain - 1.0f);

    const float previousHiss = hissLevel;
    hissLevel = static_cast<float>(std::pow(10.0, (lerp3(law::kAgeHissDb, a) + 10.0 * K) / 20.0));

    match.beginCall();

    if (N < 1)
        return;

    // Keep every read inside the written part of the line whatever the moment asks for.
    const double maxDelay = static_cast<double>(lineLeft.size() - 3);
    const double base = static_cast<double>(baseDelay) + 1.0;
    const auto G = static_cast<float>(driveGain);
    const float inverseDrive = 1.0f / G;
    const float envelopeScale = G / 0.7f;

    for (int n = 0; n < N; ++n)
    {
        const float x = static_cast<float>(n) / static_cast<float>(N);

        lineLeft.push(left[n]);
        lineRight.push(right[n]);

        const double delay = std::clamp(static_cast<double>(oldOffset + (offset - oldOffset) * x) + base, 2.0, maxDelay);
        const ReadPoint at = readPoint(lineLeft.write, delay);
        const float tape[2] = {readCubic(lineLeft, at), readCubic(lineRight, at)};
        const float dryLeft = lineLeft.ago(baseDelay);
        const float dryRight = lineRight.ago(baseDelay);

        float high[2];
        for (int c = 0; c < 2; ++c)
        {
            channels[c].bandLow += bandCoefficient * (tape[c] - channels[c].bandLow);
            high[c] = tape[c] - channels[c].bandLow;
        }

        // The high band is compressed ahead of the saturator, as tape does.
        const float e = std::max(std::abs(high[0]), std::abs(high[1])) * envelopeScale;
        envelope += (e > envelope ? envelopeAttack : envelopeRelease) * (e - envelope);
        const float u = 1.0f / std::sqrt(envelope * envelope + 1.0f);

        float wet[2];
        for (int c = 0; c < 2; ++c)
        {
            Channel& ch = channels[c];
            const double in = static_cast<double>((u * high[c] + ch.bandLow) * G) + bias;
            const auto y = static_cast<float>(ch.saturator.process(in) - tanhBias) * inverseDrive;

            float v = toneB0 * y + ch.toneZ1;
            ch.toneZ1 = toneB1 * y - toneA1 * v + ch.toneZ2;
            ch.toneZ2 = toneB2 * y - toneA2 * v;

            const float s = v - ch.bumpIc2;
            const float bp = bumpG1 * ch.bumpIc1 + bumpG2 * s;
            const float lp = ch.bumpIc2 + bumpG2 * ch.bumpIc1 + bumpG3 * s;
            ch.bumpIc1 = 2.0f * bp - ch.bumpIc1;
            ch.bumpIc2 = 2.0f * lp - ch.bumpIc2;
            v += bumpMix * bp;

            ch.lowCut += lowCutCoefficient * (v - ch.lowCut);
            wet[c] = v - ch.lowCut;
        }

        match.track(dryLeft, dryRight, wet[0], wet[1]);
        const float g = match.gainAt(n, N);

        const float white1 = nextWhite();
        const float h = previousHiss + (hissLevel - previousHiss) * x;
        hissState += hissCoefficient * (white1 - hissState);
        const float white2 = nextWhite();

        const float w = levelAt(levelStart, levelEnd, n, N);
        left[n] = crossfade(dryLeft, wet[0] * g + hissState * h, w);
        right[n] = crossfade(dryRight, wet[1] * g + (0.6f * hissState + 0.4f * white2) * h, w);
    }
}

} // namespace pln
