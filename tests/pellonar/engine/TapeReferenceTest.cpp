/*
 * Renders one input twice, through pln::TapeState and through a plain per-sample model of the same
 * signal path, and fails when the outputs differ by the tolerance or more. The model computes its
 * control values once per call, then pushes the input into delay lines, reads it back at a
 * wobbling delay, compresses the highs, saturates, filters, matches the level, adds hiss and
 * crossfades with the equally delayed dry signal. Filter states, noise and glides carry over
 * between calls, so both sides must start fresh and receive the same sequence of calls. The tests
 * vary settings, input, call length and kick strength.
 */
#include "ReferenceRendering.h"

#include "pellonar/engine/ModuleHead.h"
#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Settings.h"
#include "pellonar/engine/TapeModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

namespace
{

using pln::reference::Stereo;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The age tables, one entry per age ("New", "Old", "Worn").
constexpr float kAgeDull[3] = {0.0f, 0.55f, 0.9f};      // tone filter dullness
constexpr float kAgeDriveDb[3] = {-3.0f, 0.0f, 4.0f};   // drive offset, dB
constexpr float kAgeLowHz[3] = {8.0f, 25.0f, 70.0f};    // low cut, Hz
constexpr float kBumpHz[3] = {55.0f, 80.0f, 110.0f};    // head bump frequency, Hz
constexpr float kBumpDb[3] = {1.5f, 2.5f, 3.0f};        // head bump gain, dB
constexpr float kAgeHissDb[3] = {-84.0f, -80.0f, -69.0f}; // hiss level, dB

// A table read at a gliding age g in 0..2, straight between neighbouring entries.
float lerp3(const float (&table)[3], float g)
{
    // The clamp limits i to 0 or 1, so table[i + 1] stays in bounds; g = 2 gives i = 1 with
    // fraction 1 and lands on the last entry. For kAgeDull at g = 1.5 the result is 0.55 + 0.35 *
    // 0.5 = 0.725.
    g = std::clamp(g, 0.0f, 2.0f);
    const int i = g >= 1.0f ? 1 : 0;
    return table[i] + (table[i + 1] - table[i]) * (g - static_cast<float>(i));
}

float unit(float v)
{
    // Asking v > 0 first also turns a NaN into 0, because the comparison is false for it;
    // std::clamp would let the NaN through.
    return v > 0.0f ? std::min(v, 1.0f) : 0.0f;
}

// The line read as first written: the position split with std::floor on every read.
float readCubic(const pln::DelayLine& line, double delay)
{
    // The delay counts back from the write index. With write = 100 and delay = 2.25 the position
    // is 97.75, so f = 0.75 and the four points are 96 to 99. Below a delay of 2 the last point
    // would be the write slot itself, with a weight that is not zero.
    const double position = static_cast<double>(line.write) - delay;
    const double whole = std::floor(position);
    const auto f = static_cast<float>(position - whole);
    const int i = static_cast<int>(whole);
    const float* s = line.samples.data();
    const float p0 = s[(i - 1) & line.mask];
    const float p1 = s[i & line.mask];
    const float p2 = s[(i + 1) & line.mask];
    const float p3 = s[(i + 2) & line.mask];
    // A Catmull-Rom cubic in Horner form: f = 0 returns p1 and f near 1 approaches p2, so the
    // curve passes through the stored samples and stays continuous from one interval to the next.
    return ((((p3 - p0) * 0.5f + (p1 - p2) * 1.5f) * f + (-0.5f * p3 + 2.0f * p2 - 2.5f * p1 + p0)) * f
            + (p2 - p0) * 0.5f)
               * f
           + p1;
}

// The tape module's on path written plainly, sample by sample, with the reference saturator.
struct ReferenceTape
{
    double sampleRate = 48000.0;
    pln::DelayLine lineLeft, lineRight;
    int baseDelay = 480;
    struct Channel
    {
        pln::reference::AdaaTanh saturator;
        float toneZ1 = 0.0f, toneZ2 = 0.0f;
        float bandLow = 0.0f;
        float bumpIc1 = 0.0f, bumpIc2 = 0.0f;
        float lowCut = 0.0f;
    };
    Channel channels[2];
    // lastAge starts outside the 0..2 age range, so the first call designs the head bump filter.
    float offset = 0.0f, hissLevel = 0.0f, cutoff = 18000.0f, age = -1.0f, lastAge = -1.0f;
    float envelope = 0.0f, hissState = 0.0f;
    // The generator starts from the module's own constant, since the hiss can only cancel in the
    // comparison if both sides draw the same noise sequence.
    std::uint32_t noise = pln::TapeState::kNoiseStart;
    float toneB0 = 0.0f, toneB1 = 0.0f, toneB2 = 0.0f, toneA1 = 0.0f, toneA2 = 0.0f;
    float lowCutCoefficient = 0.0f;
    float bumpG1 = 0.0f, bumpG2 = 0.0f, bumpG3 = 0.0f;
    float hissCoefficient = 0.0f, bandCoefficient = 0.0f, envelopeAttack = 0.0f, envelopeRelease = 0.0f;
    float display = 0.0f;
    pln::LevelMatch match;

    explicit ReferenceTape(double rate) : sampleRate(rate)
    {
        baseDelay = pln::tapeBaseDelay(rate);
        lineLeft.prepareSeconds(pln::TapeState::kLineSeconds, rate);
        lineRight.prepareSeconds(pln::TapeState::kLineSeconds, rate);
        hissCoefficient = static_cast<float>(pln::poleHz(7000.0, rate));
        bandCoefficient = static_cast<float>(pln::poleHz(3000.0, rate));
        envelopeAttack = static_cast<float>(pln::poleSeconds(0.0003, rate));
        envelopeRelease = static_cast<float>(pln::poleSeconds(0.04, rate));
        match.setup(0.25118864f, 7.943283f, static_cast<float>(pln::poleSeconds(0.8, rate)));
        lowCutCoefficient = static_cast<float>(pln::poleHz(8.0, rate));
    }

    float nextWhite()
    {
        // A 32-bit xorshift step; a state of zero would stay zero for good. The low 24 bits fit a
        // float exactly and map to -1 up to just under 1, with 0x800000 giving 0.
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return static_cast<float>(noise & 0xFFFFFFu) * (1.0f / 8388608.0f) - 1.0f;
    }

    // Works in place on both channels. Control values are computed once per call from the moment,
    // while offset, hiss and level are ramped across the samples, so the way a signal is cut into
    // calls affects the result.
    void run(const pln::Settings& settings, float* left, float* right, int count, const pln::Moment& moment,
             float levelStart, float levelEnd)
    {
        const double sr = sampleRate;
        const int N = count;
        const float drive = unit(settings.tapeDrive);
        const float wear = unit(settings.tapeWear);
        const double K = unit(moment.kaputt);
        const double t = moment.seconds;
        const auto seed = static_cast<std::uint32_t>(moment.seed);

        // Age glides over 80 ms per step.
        age = pln::glideChoice(age, static_cast<float>(std::clamp(settings.tapeAge, 0, 2)), N, 0.08, sr);
        const float a = std::clamp(age, 0.0f, 2.0f);

        // Wow and flutter in milliseconds.
        const double depth = (2.0 * K + 1.0) * wear * 2.5;
        // The sines and the smooth noise are read at absolute time rather than from a running
        // phase, so wow and flutter depend only on the moment and the settings.
        const double wow = depth * (0.5 * std::sin(kTwoPi * 0.55 * t) + 0.22 * std::sin(kTwoPi * 0.8305 * t + 1.3)
                                    + 0.28 * pln::smoothNoise(seed, 0x77, 0.9 * t) + 0.12 * pln::smoothNoise(seed, 0x78, 2.3 * t));
        const double flutter = wear * (K + 1.0) * 0.12
                               * (0.45 * std::sin(kTwoPi * 6.5 * t) + 0.25 * std::sin(kTwoPi * 9.685 * t + 0.7)
                                  + 0.4 * pln::smoothNoise(seed, 0x79, 21.0 * t));

        // The tape's reaction to a shake or accident: drag, jolt or warble.
        const double amount = moment.kickAmount;
        const double q = moment.kickLevel;
        // The kick is in milliseconds and positive values add delay. Kind 1 shortens the delay,
        // kind 2 swings it from zero with 1 - cos, and other kinds lengthen it with the square of
        // the level. Kind 0 with amount 0 therefore means no kick.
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
        // The limit bounds the change of tape speed. At 0.6 a call of 32 samples moves the offset
        // by at most 19.2 samples, and the read position still advances by at least 0.4 per
        // sample, so it never runs backwards.
        offset = pln::moveToward(offset, target, static_cast<float>(limit * N));
        if (!std::isfinite(offset)) // a non-finite kick from outside must not poison the delay
            offset = 0.0f;

        // 7.5 ms is the wow depth at full wear and full kaputt: (2 + 1) * 1 * 2.5.
        display = depth > 0.0 ? static_cast<float>(std::clamp(wow / 7.5, -1.0, 1.0)) : 0.0f;

        // Tone: 18 kHz down to 4 kHz as the tape dulls.
        const double dullness = std::clamp(lerp3(kAgeDull, a) + 0.35 * drive + 0.3 * K, 0.0, 1.0);
        // 0.2222 is 4/18, so dullness 1 gives 4 kHz. A dullness of 0.55 gives about 7.9 kHz.
        cutoff = static_cast<float>(18000.0 * std::pow(0.22222222, dullness));
        {
            // The cap at 0.45 of the sample rate keeps the cutoff below Nyquist at low rates. The
            // result is a second-order low pass with Q 0.65, divided through by a0 and with unity
            // gain at DC.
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

        const double driveGain = std::pow(10.0, (lerp3(kAgeDriveDb, a) + 24.0 * drive + 6.0 * K) / 20.0);
        lowCutCoefficient = static_cast<float>(pln::poleHz(lerp3(kAgeLowHz, a), sr));
        const double bias = 0.12 * drive + 0.1 * K;
        // Taken off again after the saturator, so that the bias makes the curve asymmetric without
        // leaving a constant offset on a silent input.
        const double tanhBias = std::tanh(bias);

        // Head bump: redesigned only while the age moves.
        constexpr float bumpDamping = 1.25f;
        if (age != lastAge)
        {
            lastAge = age;
            const double f = std::max(20.0, static_cast<double>(lerp3(kBumpHz, a)));
            const double g = std::tan(std::numbers::pi * std::min(0.45 * sr, f) / sr);
            const double g1 = 1.0 / (1.0 + g * (g + bumpDamping));
            bumpG1 = static_cast<float>(g1);
            bumpG2 = static_cast<float>(g * g1);
            bumpG3 = static_cast<float>(g * g * g1);
        }
        const auto bumpGain = static_cast<float>(std::pow(10.0, lerp3(kBumpDb, a) / 20.0));
        // The band-pass output peaks at 1 / bumpDamping, so this factor makes the total gain at
        // the centre exactly bumpGain. For 2.5 dB that is 1.25 * 0.334, or about 0.417.
        const float bumpMix = bumpDamping * (bumpGain - 1.0f);

        const float previousHiss = hissLevel;
        hissLevel = static_cast<float>(std::pow(10.0, (lerp3(kAgeHissDb, a) + 10.0 * K) / 20.0));

        match.beginCall();

        // An empty call still updates the control values and begins a match call, but touches no
        // audio and leaves the offset where it was, as its allowed step is 0.
        if (N < 1)
            return;

        // Keep every read inside the written part of the line whatever the moment asks for.
        const double maxDelay = static_cast<double>(lineLeft.size() - 3);
        // The newest sample lies one behind the write index, hence the extra 1.0: with no offset
        // the wet read sits baseDelay samples before the newest one, in step with the dry signal.
        const double base = static_cast<double>(baseDelay) + 1.0;
        const auto G = static_cast<float>(driveGain);
        const float inverseDrive = 1.0f / G;
        const float envelopeScale = G / 0.7f;

        for (int n = 0; n < N; ++n)
        {
            // The ramp starts at the old value and stops one step short of the new one, which the
            // next call then starts from. With N = 1 it stays at 0, so a new offset is heard one
            // call later.
            const float x = static_cast<float>(n) / static_cast<float>(N);

            lineLeft.push(left[n]);
            lineRight.push(right[n]);

            const double delay = std::clamp(static_cast<double>(oldOffset + (offset - oldOffset) * x) + base, 2.0, maxDelay);
            const float tape[2] = {readCubic(lineLeft, delay), readCubic(lineRight, delay)};
            const float dryLeft = lineLeft.ago(baseDelay);
            const float dryRight = lineRight.ago(baseDelay);

            float high[2];
            for (int c = 0; c < 2; ++c)
            {
                channels[c].bandLow += bandCoefficient * (tape[c] - channels[c].bandLow);
                // The high band is the remainder after the low band, so adding the two restores
                // the input when the compressor gain is 1.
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
                // Dividing by the drive gain undoes the boost, so quiet signals keep roughly their
                // level and drive mainly adds saturation. The saturator keeps state, so it must
                // run once per sample and channel.
                const auto y = static_cast<float>(ch.saturator.process(in) - tanhBias) * inverseDrive;

                float v = toneB0 * y + ch.toneZ1;
                // toneZ1 needs the previous toneZ2, so these two updates cannot be swapped.
                ch.toneZ1 = toneB1 * y - toneA1 * v + ch.toneZ2;
                ch.toneZ2 = toneB2 * y - toneA2 * v;

                const float s = v - ch.bumpIc2;
                // Both bp and lp are taken from the old integrator states; updating either state
                // earlier would change the filter.
                const float bp = bumpG1 * ch.bumpIc1 + bumpG2 * s;
                const float lp = ch.bumpIc2 + bumpG2 * ch.bumpIc1 + bumpG3 * s;
                ch.bumpIc1 = 2.0f * bp - ch.bumpIc1;
                ch.bumpIc2 = 2.0f * lp - ch.bumpIc2;
                v += bumpMix * bp;

                ch.lowCut += lowCutCoefficient * (v - ch.lowCut);
                wet[c] = v - ch.lowCut;
            }

            // Tracking sees the wet signal before the gain and the hiss, so neither feeds back
            // into the level measurement.
            match.track(dryLeft, dryRight, wet[0], wet[1]);
            const float g = match.gainAt(n, N);

            const float white1 = nextWhite();
            const float h = previousHiss + (hissLevel - previousHiss) * x;
            hissState += hissCoefficient * (white1 - hissState);
            // Two draws are made per sample, the first for the filtered hiss shared by both
            // channels and the second for the right channel only. One draw more or fewer would
            // shift the noise of the samples that follow.
            const float white2 = nextWhite();

            const float w = pln::levelAt(levelStart, levelEnd, n, N);
            left[n] = pln::crossfade(dryLeft, wet[0] * g + hissState * h, w);
            right[n] = pln::crossfade(dryRight, wet[1] * g + (0.6f * hissState + 0.4f * white2) * h, w);
        }
    }
};

struct Case
{
    float drive, wear;
    int age;
    float kaputt;
    int kickKind; // -1: no kick
    int switchAgeTo; // -1: no change half way
    float kickAmount = 1.0f;
};

// Renders the whole input through the module first and then through the reference. The tolerance
// is an absolute sample difference; the 5e-6 used by the tests is about -106 dB relative to 1.
void compare(const Case& c, const Stereo& input, float tolerance, int subBlock = 32)
{
    constexpr double rate = 48000.0;
    auto module = std::make_unique<pln::TapeState>();
    module->prepare(rate);
    auto reference = std::make_unique<ReferenceTape>(rate);

    pln::Settings settings;
    settings.tapeDrive = c.drive;
    settings.tapeWear = c.wear;
    pln::Moment moment;
    moment.kaputt = c.kaputt;
    moment.seed = 4321;
    // Rounds up so that a short last block counts: 48000 samples in blocks of 7 make 6858.
    const int blocks = (input.size() + subBlock - 1) / subBlock;

    // Both renders share settings and moment, so this must derive everything from the block
    // number. Anything accumulated here would carry over from the first render into the second.
    const auto step = [&](int block) {
        settings.tapeAge = block >= blocks / 2 && c.switchAgeTo >= 0 ? c.switchAgeTo : c.age;
        moment.seconds = block * static_cast<double>(subBlock) / rate;
        // A kick in the second quarter, fading over a quarter of the signal.
        const bool kicked = c.kickKind >= 0 && block >= blocks / 4;
        moment.tapeKickKind = kicked ? c.kickKind : 0;
        moment.kickAmount = kicked ? c.kickAmount : 0.0f;
        // With 4500 blocks the kick starts at block 1125 with level 1 and reaches 0 at block 2250,
        // where it stays. The age switch falls on that same block.
        moment.kickLevel = kicked ? std::max(0.0f, 1.0f - static_cast<float>(block - blocks / 4) / (blocks / 4.0f)) : 0.0f;
        moment.sinceKick = kicked ? static_cast<float>((block - blocks / 4) * static_cast<double>(subBlock) / rate) : 10.0f;
    };
    // Fades from dry to fully processed over the first 40 calls. Each call ends at the level the
    // next one starts from, so the ramp has no steps.
    const auto level = [](int block) { return std::min(1.0f, static_cast<float>(block) / 40.0f); };
    const Stereo fast = pln::reference::render(input, subBlock, [&](float* l, float* r, int count, int block) {
        step(block);
        module->run(settings, l, r, count, moment, level(block), level(block + 1));
    });
    const Stereo slow = pln::reference::render(input, subBlock, [&](float* l, float* r, int count, int block) {
        step(block);
        reference->run(settings, l, r, count, moment, level(block), level(block + 1));
    });

    // A failure here returns from compare only, so the calling loop still runs its remaining
    // cases.
    ASSERT_TRUE(pln::reference::allFinite(fast));
    const float difference = pln::reference::maxDifference(fast, slow);
    EXPECT_LT(difference, tolerance) << "drive " << c.drive << " wear " << c.wear << " age " << c.age << " kaputt "
                                     << c.kaputt << " kick " << c.kickKind << " amount " << c.kickAmount
                                     << " sub-block " << subBlock;
    std::printf("tape drive %.2f wear %.2f age %d kaputt %.2f kick %d amount %.1f sub-block %d: max difference %.3g\n",
                c.drive, c.wear, c.age, c.kaputt, c.kickKind, c.kickAmount, subBlock, difference);
}

// The sub-block test picks entries 1 and 3 by index, so reordering the rows changes what it
// covers.
const Case kCases[] = {
    {0.0f, 0.0f, 0, 0.0f, -1, -1}, {0.8f, 0.7f, 2, 0.5f, -1, -1}, {1.0f, 1.0f, 1, 1.0f, 0, -1},
    {0.5f, 0.3f, 0, 0.2f, 1, 2},   {0.3f, 0.5f, 2, 0.0f, 2, 0},
};

} // namespace

TEST(TapeReference, MatchesThePlainRenderingOnNoiseAndSine)
{
    const Stereo input = pln::reference::noiseAndSine(3 * 48000, 48000.0, 0.4f, 0.4f, 5u);
    for (const Case& c : kCases)
        compare(c, input, 5e-6f);
}

TEST(TapeReference, MatchesThePlainRenderingThroughLoudQuietAndSilence)
{
    // In silence the hiss and the decaying filter, envelope and match states are what remains to
    // compare.
    const Stereo input = pln::reference::loudQuietSilent(4 * 48000, 48000.0, 11u);
    for (const Case& c : kCases)
        compare(c, input, 5e-6f);
}

TEST(TapeReference, MatchesThePlainRenderingInSubBlocksOfOtherLengths)
{
    // Calls shorter and longer than the engine's 32 samples, down to single samples.
    const Stereo input = pln::reference::noiseAndSine(48000, 48000.0, 0.4f, 0.4f, 9u);
    for (const int subBlock : {1, 7, 31, 33, 77, 512})
        for (const Case& c : {kCases[1], kCases[3]})
            compare(c, input, 5e-6f, subBlock);
}

TEST(TapeReference, MatchesThePlainRenderingWhenKicksPinTheDelayAtItsLimits)
{
    // Over 16 s with a kick that fades over 4 s: a drag ten times the usual depth asks for more
    // delay than the line holds and a jolt three times the usual depth for less than two samples.
    // The delay sits on its clamps, where the reads touch the oldest samples of the line and the
    // one about to be written.
    const Stereo input = pln::reference::noiseAndSine(16 * 48000, 48000.0, 0.4f, 0.4f, 13u);
    // The jolt asks for -5 ms * 3, or -720 samples at 48 kHz. The drag asks for 1800 ms, but the
    // offset grows by at most 28800 samples per second, which is why the kick has to last for
    // seconds.
    const Case pinned[] = {{0.6f, 1.0f, 1, 1.0f, 0, -1, 10.0f}, {0.6f, 1.0f, 1, 1.0f, 1, -1, 3.0f}};
    for (const Case& c : pinned)
        compare(c, input, 5e-6f);
}
