// The tape's sample loop is built once per processor family (see lanes/Targets.h): this file is
// compiled again for each; the parts inside the guard only once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/TapeModule.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "TapeModule.h"

#include "ClockSines.h"
#include "LaneSines.h"
#include "Law.h"
#include "Moment.h"
#include "Settings.h"
#include "lanes/SaturatorLanes.h"
#include "lanes/StereoLanes.h"
#include "lanes/Targets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#ifndef PELLONAR_TAPE_MODULE_ONCE
#define PELLONAR_TAPE_MODULE_ONCE

namespace pln
{

namespace
{
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The shaping's gains and cutoff move with the kaputt amount every call in a morph: they are taken
// as exp of a product, a third of the cost of pow. Each is rounded to float, which the few units
// in the last double place between the two forms almost never reach.
constexpr double kLn10Over20 = std::numbers::ln10 / 20.0;
const double kLnDullStep = std::log(0.22222222); // the cutoff's factor per unit of dullness

double gainOfDb(double db)
{
    return std::exp(db * kLn10Over20);
}

// Samples handled per pass of the sample loop: an engine sub-block at most, so the scratch
// arrays of a pass live on the stack.
constexpr int kStretch = 32;

#define PLN_TAPE_INLINE inline __attribute__((always_inline))

// sin of four arguments below 1.5e6 in magnitude, through the double sines (LaneSines.h).
// Returns false, leaving `out` alone, when an argument is beyond that range or not finite (at the
// end of this file, after all builds).
bool sineFour(const double* in, double* out);

// Writes a left-right pair to frame `write` of the ring, and to its repetition after the end.
PLN_TAPE_INLINE void pushFrame(float* ring, int mask, int write, float left, float right)
{
    ring[2 * write] = left;
    ring[2 * write + 1] = right;
    const int repeat = write < TapeState::StereoLine::kGuard ? write + mask + 1 : write;
    ring[2 * repeat] = left;
    ring[2 * repeat + 1] = right;
}

// Settings and moment values arrive in range from the engine; NaN reads as the bottom.
float unit(float v)
{
    return v > 0.0f ? std::min(v, 1.0f) : 0.0f;
}
} // namespace

// processIn in the build the processor runs (defined at the end, after all builds).
void processInBuild(TapeState& tape, const TapeState::Ramps& ramps, float* left, float* right);

double tapeSine(double x)
{
    const double in[4] = {x, x, x, x};
    double out[4];
    if (!sineFour(in, out))
        return std::sin(x);
    return out[0];
}

int tapeBaseDelay(double sampleRate)
{
    return std::max(4, static_cast<int>(std::nearbyint(0.01 * sampleRate)));
}

void TapeState::prepare(double rate)
{
    sampleRate = rate;
    baseDelay = tapeBaseDelay(rate);
    const int frames = delayLineLength(kLineSeconds, rate);
    line.samples.assign(2 * static_cast<std::size_t>(frames + StereoLine::kGuard), 0.0f);
    line.mask = frames - 1;
    line.write = 0;
    hissCoefficient = static_cast<float>(poleHz(7000.0, rate));
    bandCoefficient = static_cast<float>(poleHz(3000.0, rate));
    envelopeAttack = static_cast<float>(poleSeconds(0.0003, rate));
    envelopeRelease = static_cast<float>(poleSeconds(0.04, rate));
    match.setup(0.25118864f, 7.943283f, static_cast<float>(poleSeconds(0.8, rate)));
    reset();
}

void TapeState::reset()
{
    std::fill(line.samples.begin(), line.samples.end(), 0.0f);
    line.write = 0;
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
    {
        c = Channel{};
        c.saturatorIntegral = tanhIntegral(c.saturatorInput);
    }
    shaping.valid = false;
    lowCutCoefficient = static_cast<float>(poleHz(8.0, sampleRate));
    match.reset();
}

void TapeState::passDelayed(float* left, float* right, int count)
{
    float* const ring = line.samples.data();
    const int mask = line.mask;
    int write = line.write;
    for (int n = 0; n < count; ++n)
    {
        pushFrame(ring, mask, write, left[n], right[n]);
        // The pair pushed U samples before this one.
        const int dry = 2 * ((write - baseDelay) & mask);
        left[n] = ring[dry];
        right[n] = ring[dry + 1];
        write = (write + 1) & mask;
    }
    line.write = write;
}

void TapeState::updateShaping(float a, float drive, double K)
{
    Shaping& c = shaping;
    if (c.valid && c.age == a && c.drive == drive && c.kaputt == K)
        return;
    const double sr = sampleRate;
    const bool ageMoved = !c.valid || !(c.age == a);
    const bool kaputtMoved = !c.valid || !(c.kaputt == K);

    if (ageMoved)
    {
        c.ageDull = lerp3(law::kAgeDull, a);
        c.ageDriveDb = lerp3(law::kAgeDriveDb, a);
        c.ageHissDb = lerp3(law::kAgeHissDb, a);
        c.lowCutCoefficient = static_cast<float>(poleHz(lerp3(law::kAgeLowHz, a), sr));
        constexpr float bumpDamping = 1.25f;
        const auto bumpGain = static_cast<float>(std::pow(10.0, lerp3(law::kBumpDb, a) / 20.0));
        c.bumpMix = bumpDamping * (bumpGain - 1.0f);
    }
    if (ageMoved || kaputtMoved)
        c.hissLevel = static_cast<float>(gainOfDb(c.ageHissDb + 10.0 * K));

    // Tone: 18 kHz down to 4 kHz as the tape dulls.
    const double dullness = std::clamp(c.ageDull + 0.35 * drive + 0.3 * K, 0.0, 1.0);
    const auto cutoffNow = static_cast<float>(18000.0 * std::exp(dullness * kLnDullStep));
    if (!c.valid || !(c.cutoff == cutoffNow))
    {
        c.cutoff = cutoffNow;
        const double w = kTwoPi * std::min(0.45 * sr, static_cast<double>(c.cutoff)) / sr;
        const double cw = std::cos(w);
        const double alpha = std::sin(w) / 1.3;
        const double a0 = 1.0 + alpha;
        c.toneB0 = static_cast<float>((1.0 - cw) / 2.0 / a0);
        c.toneB1 = static_cast<float>((1.0 - cw) / a0);
        c.toneA1 = static_cast<float>(-2.0 * cw / a0);
        c.toneA2 = static_cast<float>((1.0 - alpha) / a0);
    }

    c.driveGain = gainOfDb(c.ageDriveDb + 24.0 * drive + 6.0 * K);
    const double biasNow = 0.12 * drive + 0.1 * K;
    if (!c.valid || !(c.bias == biasNow))
    {
        c.bias = biasNow;
        c.tanhBias = std::tanh(c.bias);
    }

    c.valid = true;
    c.age = a;
    c.drive = drive;
    c.kaputt = K;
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
    ClockSines* const shared = moment.clockSines;
    double sines[4];
    if (shared != nullptr && shared->tapeKept && ClockSines::same(&t, &shared->tapeSeconds, 1))
        std::copy(shared->tape.begin(), shared->tape.end(), sines);
    else
    {
        const double angles[4] = {kTwoPi * 0.55 * t, kTwoPi * 0.8305 * t + 1.3, kTwoPi * 6.5 * t, kTwoPi * 9.685 * t + 0.7};
        if (!sineFour(angles, sines))
            for (int k = 0; k < 4; ++k)
                sines[k] = std::sin(angles[k]);
        if (shared != nullptr)
        {
            shared->tapeKept = true;
            shared->tapeSeconds = t;
            std::copy(sines, sines + 4, shared->tape.begin());
        }
    }
    const double wow = depth * (0.5 * sines[0] + 0.22 * sines[1] + 0.28 * smoothNoise(seed, 0x77, 0.9 * t)
                                + 0.12 * smoothNoise(seed, 0x78, 2.3 * t));
    const double flutter = wear * (K + 1.0) * 0.12
                           * (0.45 * sines[2] + 0.25 * sines[3] + 0.4 * smoothNoise(seed, 0x79, 21.0 * t));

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

    // Tone filter, drive, low cut, bias, bump gain and hiss level (Shaping).
    updateShaping(a, drive, K);
    cutoff = shaping.cutoff;
    toneB0 = shaping.toneB0;
    toneB1 = shaping.toneB1;
    toneB2 = shaping.toneB0;
    toneA1 = shaping.toneA1;
    toneA2 = shaping.toneA2;
    lowCutCoefficient = shaping.lowCutCoefficient;

    // Head bump: redesigned only while the age moves.
    constexpr double bumpDamping = 1.25;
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

    const float previousHiss = hissLevel;
    hissLevel = shaping.hissLevel;

    match.beginCall();

    if (N < 1)
        return;

    const auto G = static_cast<float>(shaping.driveGain);
    Ramps ramps{};
    ramps.count = N;
    ramps.oldOffset = oldOffset;
    ramps.newOffset = offset;
    // Keep every read inside the written part of the line whatever the moment asks for.
    ramps.maxDelay = static_cast<double>(line.frames() - 3);
    ramps.base = static_cast<double>(baseDelay) + 1.0;
    ramps.drive = G;
    ramps.inverseDrive = 1.0f / G;
    ramps.envelopeScale = G / 0.7f;
    ramps.bias = shaping.bias;
    ramps.tanhBias = shaping.tanhBias;
    ramps.bumpMix = shaping.bumpMix;
    ramps.oldHiss = previousHiss;
    ramps.newHiss = hissLevel;
    ramps.levelStart = levelStart;
    ramps.levelEnd = levelEnd;
    processInBuild(*this, ramps, left, right);
}

} // namespace pln

#endif // PELLONAR_TAPE_MODULE_ONCE

HWY_BEFORE_NAMESPACE();
namespace pln::HWY_NAMESPACE
{
// Names this build's sample loop (TapeState::processIn).
struct TapeBuild
{
};

namespace hn = hwy::HWY_NAMESPACE;

// Left and right side by side in the two lanes of a pair, as the line's frames hold them, or in
// two groups of one lane (lanes/StereoLanes.h).
using PairTag = lanes::HWY_NAMESPACE::StereoTag;
constexpr int kPairGroups = lanes::HWY_NAMESPACE::kStereoGroups<PairTag>;

// The four-point cubic from frames i - 1 .. i + 2 of the ring, `frames` pointing at the first
// one's first channel of this group; an integral delay returns the stored samples exactly.
HWY_INLINE hn::Vec<PairTag> readCubic(PairTag d, const float* frames, float fraction)
{
    const auto p0 = hn::LoadU(d, frames);
    const auto p1 = hn::LoadU(d, frames + 2);
    const auto p2 = hn::LoadU(d, frames + 4);
    const auto p3 = hn::LoadU(d, frames + 6);
    const auto f = hn::Set(d, fraction);
    const auto half = hn::Set(d, 0.5f);
    const auto cubic = (p3 - p0) * half + (p1 - p2) * hn::Set(d, 1.5f);
    const auto square = hn::Set(d, -0.5f) * p3 + hn::Set(d, 2.0f) * p2 - hn::Set(d, 2.5f) * p1 + p0;
    return ((cubic * f + square) * f + (p2 - p0) * half) * f + p1;
}
} // namespace pln::HWY_NAMESPACE

namespace pln
{
// Samples start .. start + length - 1 of the call, in passes: the serial recurrences (band split
// and envelope; filters, level match and hiss) run in tight loops of their own, left and right
// side by side, and the work that does not feed back (line read positions, the saturator's
// integrals and quotients) runs over the whole stretch at once, a vector at a time. Left and right
// travel together as pairs: in the line's frames and in the saturator's runs.
template <>
void TapeState::processStretchIn<HWY_NAMESPACE::TapeBuild>(const Ramps& ramps, float* left, float* right, int start,
                                                           int length)
{
    namespace hn = hwy::HWY_NAMESPACE;
    using lanes::HWY_NAMESPACE::acrossDoubles;
    using lanes::HWY_NAMESPACE::adaaSteps;
    using lanes::HWY_NAMESPACE::tanhIntegrals;
    const int N = ramps.count;
    const float floatN = static_cast<float>(N);
    float* const ring = line.samples.data();
    const int mask = line.mask;

    // Read positions: the delay ramps from the old to the new offset over the call.
    alignas(64) int readFirst[kStretch]; // the first of the four frames, in floats
    alignas(64) float readFraction[kStretch];
    // A vector of samples at a time: x = n / N in float, the delay in double and clamped, the
    // position behind the write index after the sample's push split by floor into
    // the frame before the read point and the fraction.
    acrossDoubles(length, [&](auto d, int j) HWY_ATTR {
        const hn::Rebind<float, decltype(d)> df;
        const hn::Rebind<std::int32_t, decltype(d)> di;
        const auto x = hn::ConvertTo(df, hn::Iota(di, start + j)) / hn::Set(df, floatN);
        const auto ramp = hn::Set(df, ramps.oldOffset) + hn::Set(df, ramps.newOffset - ramps.oldOffset) * x;
        const auto delay = hn::Min(hn::Max(hn::PromoteTo(d, ramp) + hn::Set(d, ramps.base), hn::Set(d, 2.0)),
                                   hn::Set(d, ramps.maxDelay));
        const auto masks = hn::Set(di, mask);
        const auto position = hn::PromoteTo(d, hn::And(hn::Iota(di, line.write + j + 1), masks)) - delay;
        const auto whole = hn::Floor(position);
        const auto index = hn::DemoteTo(di, whole);
        hn::StoreU(hn::ShiftLeft<1>(hn::And(index - hn::Set(di, 1), masks)), di, readFirst + j);
        hn::StoreU(hn::DemoteTo(df, position - whole), df, readFraction + j);
    });

    // Line writes and reads, band split and envelope. Pairs: left at 2j, right at 2j + 1.
    alignas(64) float dry[2 * kStretch];
    alignas(64) float high[2 * kStretch];
    alignas(64) float low[2 * kStretch];
    alignas(64) float envelopes[kStretch];
    {
        int write = line.write;
        const float attack = envelopeAttack;
        const float release = envelopeRelease;
        const float scale = ramps.envelopeScale;
        const HWY_NAMESPACE::PairTag pair;
        constexpr int kGroups = HWY_NAMESPACE::kPairGroups;
        float bandInOut[2] = {channels[0].bandLow, channels[1].bandLow};
        hn::Vec<decltype(pair)> band[kGroups];
        for (int g = 0; g < kGroups; ++g)
            band[g] = hn::LoadU(pair, bandInOut + g);
        const auto c3k = hn::Set(pair, bandCoefficient);
        float env = envelope;
        for (int j = 0; j < length; ++j)
        {
            pushFrame(ring, mask, write, left[start + j], right[start + j]);
            write = (write + 1) & mask;

            float magnitude[2]; // |high band| of left and right, taken from the registers
            for (int g = 0; g < kGroups; ++g)
            {
                const auto tape = HWY_NAMESPACE::readCubic(pair, ring + readFirst[j] + g, readFraction[j]);
                band[g] = band[g] + c3k * (tape - band[g]);
                const auto h = tape - band[g];
                hn::StoreU(h, pair, high + 2 * j + g);
                hn::StoreU(band[g], pair, low + 2 * j + g);
                const auto absolute = hn::Abs(h);
                for (int lane = 0; lane < static_cast<int>(hn::MaxLanes(pair)); ++lane)
                    magnitude[g + lane] = hn::ExtractLane(absolute, static_cast<std::size_t>(lane));
            }

            // The high band is compressed ahead of the saturator, as tape does.
            const float e = std::max(magnitude[0], magnitude[1]) * scale;
            env += (e > env ? attack : release) * (e - env);
            envelopes[j] = env;
        }
        // The dry reference of each sample: the pair pushed U samples before it (all of them
        // are in the ring now; none was overwritten, the ring being far longer than a stretch).
        const int firstDry = line.write - baseDelay;
        for (int j = 0; j < length; ++j)
            std::memcpy(dry + 2 * j, ring + 2 * ((firstDry + j) & mask), 2 * sizeof(float));
        line.write = write;
        for (int g = 0; g < kGroups; ++g)
            hn::StoreU(band[g], pair, bandInOut + g);
        channels[0].bandLow = bandInOut[0];
        channels[1].bandLow = bandInOut[1];
        envelope = env;
    }

    // Saturator inputs (u * high + low) * G + bias as pairs after the previous inputs (at 0 and
    // 1), u = 1/sqrt(envelope^2 + 1) the high band's compression, the same for both of a pair.
    alignas(64) float compression[kStretch];
    alignas(64) double input[2 * kStretch + 2];
    alignas(64) double integral[2 * kStretch + 2];
    const int values = 2 * length;
    for (int c = 0; c < 2; ++c)
    {
        input[c] = channels[c].saturatorInput;
        integral[c] = channels[c].saturatorIntegral;
    }
    acrossDoubles(length, [&](auto d, int j) HWY_ATTR {
        const hn::Rebind<float, decltype(d)> df;
        const auto one = hn::Set(df, 1.0f);
        const auto env = hn::LoadU(df, envelopes + j);
        hn::StoreU(one / hn::Sqrt(env * env + one), df, compression + j);
    });
    acrossDoubles(values, [&](auto d, int k) HWY_ATTR {
        const hn::Rebind<float, decltype(d)> df;
        hn::Vec<decltype(df)> u;
        if constexpr (hn::MaxLanes(d) == 1)
            u = hn::Set(df, compression[k / 2]);
        else
        {
            // Each sample's u twice: its bits widened to 64 and copied into the upper half.
            const hn::Half<decltype(d)> half;
            const hn::Rebind<std::uint32_t, decltype(half)> narrow;
            const hn::Rebind<std::uint64_t, decltype(half)> wide;
            const auto bits = hn::PromoteTo(wide, hn::BitCast(narrow, hn::LoadU(hn::Rebind<float, decltype(half)>(), compression + k / 2)));
            u = hn::BitCast(df, hn::Or(hn::ShiftLeft<32>(bits), bits));
        }
        const auto driven = (u * hn::LoadU(df, high + k) + hn::LoadU(df, low + k)) * hn::Set(df, ramps.drive);
        hn::StoreU(hn::PromoteTo(d, driven) + hn::Set(d, ramps.bias), d, input + 2 + k);
    });

    // The anti-aliased tanh (adaaStep); the inputs are left-right pairs, so the previous input of
    // the same channel is two entries back.
    alignas(64) float shaped[2 * kStretch];
    const hn::ScalableTag<double> doubles;
    tanhIntegrals(doubles, input + 2, integral + 2, values);
    adaaSteps(doubles, input, integral, 2, values, 2, [&](auto d, int k, auto y) HWY_ATTR {
        const hn::Rebind<float, decltype(d)> df;
        hn::StoreU(hn::DemoteTo(df, y - hn::Set(d, ramps.tanhBias)) * hn::Set(df, ramps.inverseDrive), df, shaped + k - 2);
    });
    for (int c = 0; c < 2; ++c)
    {
        channels[c].saturatorInput = input[values + c];
        channels[c].saturatorIntegral = integral[values + c];
    }

    // Tone filter, head bump and low cut, the level match's powers and the hiss generator, in one
    // loop so that their recurrences overlap.
    alignas(64) float wet[2 * kStretch];
    alignas(64) float hissFiltered[kStretch];
    alignas(64) float hissWhite[kStretch];
    {
        const HWY_NAMESPACE::PairTag pair;
        constexpr int kGroups = HWY_NAMESPACE::kPairGroups;
        using Pair = hn::Vec<decltype(pair)>;
        const Pair b0 = hn::Set(pair, toneB0), b1 = hn::Set(pair, toneB1), b2 = hn::Set(pair, toneB2);
        const Pair a1 = hn::Set(pair, toneA1), a2 = hn::Set(pair, toneA2);
        // The head bump's integrator updates 2 bp - ic1 and 2 lp - ic2 with the doubling taken
        // into the gains: doubling is exact, so 2 bp comes out with the same bits, one step
        // shorter, and bumpMix bp is half bumpMix times it.
        const Pair twiceG1 = hn::Set(pair, 2.0f * bumpG1), twiceG2 = hn::Set(pair, 2.0f * bumpG2);
        const Pair twiceG3 = hn::Set(pair, 2.0f * bumpG3);
        const Pair halfBumpMix = hn::Set(pair, 0.5f * ramps.bumpMix);
        const Pair cut = hn::Set(pair, lowCutCoefficient);
        Channel& l = channels[0];
        Channel& r = channels[1];
        float state0[5][2] = {{l.toneZ1, r.toneZ1}, {l.toneZ2, r.toneZ2}, {l.bumpIc1, r.bumpIc1}, {l.bumpIc2, r.bumpIc2},
                              {l.lowCut, r.lowCut}};
        Pair z1[kGroups], z2[kGroups], ic1[kGroups], ic2[kGroups], lowCut[kGroups];
        for (int g = 0; g < kGroups; ++g)
        {
            z1[g] = hn::LoadU(pair, state0[0] + g);
            z2[g] = hn::LoadU(pair, state0[1] + g);
            ic1[g] = hn::LoadU(pair, state0[2] + g);
            ic2[g] = hn::LoadU(pair, state0[3] + g);
            lowCut[g] = hn::LoadU(pair, state0[4] + g);
        }
        const float c7k = hissCoefficient;
        float hiss = hissState;
        std::uint32_t state = noise;
        for (int j = 0; j < length; ++j)
        {
            for (int g = 0; g < kGroups; ++g)
            {
                const Pair y = hn::LoadU(pair, shaped + 2 * j + g);
                Pair v = b0 * y + z1[g];
                z1[g] = b1 * y - a1 * v + z2[g];
                z2[g] = b2 * y - a2 * v;

                const Pair s = v - ic2[g];
                const Pair twiceBp = twiceG1 * ic1[g] + twiceG2 * s;
                const Pair twiceLp = (ic2[g] + ic2[g] + twiceG2 * ic1[g]) + twiceG3 * s;
                ic1[g] = twiceBp - ic1[g];
                ic2[g] = twiceLp - ic2[g];
                v = v + halfBumpMix * twiceBp;

                lowCut[g] = lowCut[g] + cut * (v - lowCut[g]);
                hn::StoreU(v - lowCut[g], pair, wet + 2 * j + g);
            }
            match.track(dry[2 * j], dry[2 * j + 1], wet[2 * j], wet[2 * j + 1]);

            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const float white1 = static_cast<float>(state & 0xFFFFFFu) * (1.0f / 8388608.0f) - 1.0f;
            hiss += c7k * (white1 - hiss);
            hissFiltered[j] = hiss;
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            hissWhite[j] = static_cast<float>(state & 0xFFFFFFu) * (1.0f / 8388608.0f) - 1.0f;
        }
        for (int g = 0; g < kGroups; ++g)
        {
            hn::StoreU(z1[g], pair, state0[0] + g);
            hn::StoreU(z2[g], pair, state0[1] + g);
            hn::StoreU(ic1[g], pair, state0[2] + g);
            hn::StoreU(ic2[g], pair, state0[3] + g);
            hn::StoreU(lowCut[g], pair, state0[4] + g);
        }
        for (int c = 0; c < 2; ++c)
        {
            channels[c].toneZ1 = state0[0][c];
            channels[c].toneZ2 = state0[1][c];
            channels[c].bumpIc1 = state0[2][c];
            channels[c].bumpIc2 = state0[3][c];
            channels[c].lowCut = state0[4][c];
        }
        hissState = hiss;
        noise = state;
    }

    // Level-matched wet plus hiss, crossfaded with the dry reference.
    {
        const float oldHiss = ramps.oldHiss, newHiss = ramps.newHiss;
        for (int j = 0; j < length; ++j)
        {
            const int n = start + j;
            const float x = static_cast<float>(n) / floatN;
            const float g = match.gainAt(n, N);
            const float h = oldHiss + (newHiss - oldHiss) * x;
            const float w = levelAt(ramps.levelStart, ramps.levelEnd, n, N);
            const float hissLeft = hissFiltered[j] * h;
            const float hissRight = (0.6f * hissFiltered[j] + 0.4f * hissWhite[j]) * h;
            left[n] = crossfade(dry[2 * j], wet[2 * j] * g + hissLeft, w);
            right[n] = crossfade(dry[2 * j + 1], wet[2 * j + 1] * g + hissRight, w);
        }
    }
}

template <>
void TapeState::processIn<HWY_NAMESPACE::TapeBuild>(const Ramps& ramps, float* left, float* right)
{
    for (int start = 0; start < ramps.count; start += kStretch)
        processStretchIn<HWY_NAMESPACE::TapeBuild>(ramps, left, right, start, std::min(kStretch, ramps.count - start));
}
} // namespace pln

namespace pln::HWY_NAMESPACE
{
void runTape(TapeState& tape, const TapeState::Ramps& ramps, float* left, float* right)
{
    tape.processIn<TapeBuild>(ramps, left, right);
}
} // namespace pln::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pln
{
HWY_EXPORT(runTape);

namespace
{
bool sineFour(const double* in, double* out)
{
    for (int k = 0; k < 4; ++k)
        if (!(std::fabs(in[k]) < 1.5e6)) // NaN too
            return false;
    laneSinesOrCosines(in, nullptr, out, 4);
    return true;
}
} // namespace

void processInBuild(TapeState& tape, const TapeState::Ramps& ramps, float* left, float* right)
{
    HWY_DYNAMIC_DISPATCH(runTape)(tape, ramps, left, right);
}
} // namespace pln
#endif
