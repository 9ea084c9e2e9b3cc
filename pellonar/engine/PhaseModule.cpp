// The vector loops of this file are built once per processor family (see lanes/Targets.h): the
// file is compiled again for each; the parts inside the guard only once.
// Its AVX2 build gains under 5 % over the SSE4 one (the phaser's two channels fill two lanes), so
// processors with AVX2 but not AVX-512 run the SSE4 build; the AVX-512 build gains about 20 %.
#undef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_AVX2)
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/PhaseModule.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "PhaseModule.h"
#include "lanes/Targets.h"

#include "CatmullRom.h"
#include "lanes/RingWrites.h"
#include "lanes/StereoLanes.h"
#include "Law.h"
#include "Moment.h"
#include "Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#ifndef PELLONAR_PHASE_MODULE_ONCE
#define PELLONAR_PHASE_MODULE_ONCE

namespace pln
{
namespace
{
constexpr std::uint32_t kDriftKey = 0xA1;
constexpr std::uint32_t kJumpKey = 0xA2;
constexpr double kTypeGlideSeconds = 0.05;
constexpr float kMaxFeedback = 0.93f;
constexpr double kLowestCorner = 180.0;    // Hz, at sweep 0
constexpr double kCornerRange = 23.333334; // the corner's ratio from sweep 0 to sweep 1
constexpr double kTopCorner = 0.45;        // the corner's limit, in sample rates

// The first-order all-pass coefficient of a corner frequency.
double coefficientOfCorner(double hz, double rate)
{
    const double tn = std::tan(std::numbers::pi * hz / rate);
    return (tn - 1.0) / (tn + 1.0);
}
} // namespace

void PhaseState::prepare(double rate)
{
    sampleRate = rate;
    // The table ends where the corner meets its top (above that the coefficient is constant) and
    // runs one step past either end unclamped, which stays well below the tangent's pole.
    const double topSweep = std::log(kTopCorner * rate / kLowestCorner) / std::log(kCornerRange);
    const double step = std::min(1.0, topSweep) / kCoefficientSteps;
    coefficientSteps = step > 0.0 ? 1.0 / step : 0.0;
    coefficientTable.assign(kCoefficientSteps + 3, 0.0);
    if (step > 0.0)
        for (int i = 0; i < kCoefficientSteps + 3; ++i)
            coefficientTable[static_cast<std::size_t>(i)] =
                coefficientOfCorner(kLowestCorner * std::pow(kCornerRange, (i - 1) * step), rate);
    for (Channel& channel : channels)
    {
        channel.line.prepareSeconds(kLineSeconds, rate);
        channel.delaySweep = channel.coefficientSweep = -1.0f; // both depend on the rate
    }
    reset();
}

void PhaseState::reset()
{
    clearRunningState();
    asleep = true;
}

void PhaseState::clearRunningState()
{
    // The sweep positions and the published display keep their values while the module sleeps.
    for (Channel& channel : channels)
    {
        channel.allPass.fill(0.0f);
        channel.feedback = 0.0f;
        channel.coefficientOld = channel.coefficient = 0.0f;
        channel.delayOld = channel.delay = 0.0f;
        channel.line.clear();
    }
    type = -1.0f;
}

void PhaseState::moveSweep(Channel& channel, double cycles, float wobble, float maxStep, bool snap)
{
    const double fraction = cycles - std::floor(cycles);
    const auto raised = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * fraction));
    const float target = std::clamp(raised + wobble, 0.0f, 1.0f);
    channel.sweepOld = channel.sweep;
    channel.sweep = snap ? target : moveToward(channel.sweep, target, maxStep);
    if (snap)
        channel.sweepOld = channel.sweep;
}

// All-pass corner 180 Hz .. 4200 Hz, exponential in the sweep. Only calls that run the phaser need
// the coefficient, so it is computed from the sweeps of the previous call and this one when asked
// for; the last value is kept, as the next call usually starts from it.
float PhaseState::allPassCoefficient(Channel& channel, float sweep) const
{
    if (!(sweep == channel.coefficientSweep))
    {
        channel.coefficientSweep = sweep;
        channel.coefficientOfSweep = static_cast<float>(coefficientOfSweep(static_cast<double>(sweep)));
    }
    return channel.coefficientOfSweep;
}

// The coefficient by the Catmull-Rom cubic through the table, within 1e-10 of the formula at
// 44.1 kHz and above (2e-8 at 8 kHz, by the steep tangent near the top), so the float it gives is
// mostly the formula's and otherwise one rounding step off; the formula itself above the table's
// end (the corner at its top) and for sweeps out of range.
double PhaseState::coefficientOfSweep(double sweep) const
{
    const double x = sweep * coefficientSteps;
    if (x >= 0.0 && x < kCoefficientSteps && coefficientSteps > 0.0) // false for NaN and before prepare
    {
        const auto i = static_cast<int>(x);
        const double t = x - i;
        const double* p = coefficientTable.data() + i; // the values at steps i - 1 .. i + 2
        const double a = p[0], b = p[1], c = p[2], d = p[3];
        return b + 0.5 * t * (c - a + t * (2.0 * a - 5.0 * b + 4.0 * c - d + t * (3.0 * (b - c) + d - a)));
    }
    return coefficientOfCorner(std::min(kTopCorner * sampleRate, kLowestCorner * std::pow(kCornerRange, sweep)), sampleRate);
}

// Flanger delay 0.4 ms .. 7 ms, exponential in the sweep; needed and kept like the coefficient.
float PhaseState::flangerDelay(Channel& channel, float sweep) const
{
    if (!(sweep == channel.delaySweep))
    {
        channel.delaySweep = sweep;
        channel.delayOfSweep = static_cast<float>(std::pow(17.5, static_cast<double>(sweep)) * 0.4 * sampleRate / 1000.0);
    }
    return channel.delayOfSweep;
}

void PhaseState::run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
                     float levelStart, float levelEnd)
{
    if (levelsOff(levelStart, levelEnd))
    {
        if (fallAsleep())
            clearRunningState();
        return;
    }
    const bool snap = asleep || type < 0.0f;
    asleep = false;

    const auto seed = static_cast<std::uint32_t>(moment.seed);
    const float kaputt = std::clamp(moment.kaputt, 0.0f, 1.0f);
    const float kick = std::clamp(moment.kickLevel, 0.0f, 1.0f);
    const float depth = std::clamp(settings.phaseDepth, 0.0f, 1.0f);

    // An accident knocks the sweep by a random amount; kaputt lets it drift slowly. Without either
    // both terms are zeros (the noise is finite for a finite clock), whose sign cannot change the
    // sweep target below, so the random values are not drawn.
    const bool still = kick == 0.0f && kaputt == 0.0f && std::isfinite(moment.seconds);
    const auto wobble = still ? 0.0f
                              : static_cast<float>(0.4 * kick * (2.0 * hash01(seed, kJumpKey, moment.eventIndex) - 1.0)
                                                   + 0.25 * kaputt * smoothNoise(seed, kDriftKey, 0.9 * moment.seconds));

    const auto chosenType = static_cast<float>(std::clamp(settings.phaseType, 0, 1));
    const float typeOld = snap ? chosenType : type;
    type = snap ? chosenType : glideChoice(type, chosenType, count, kTypeGlideSeconds, sampleRate);

    const float maxStep = 0.02f * static_cast<float>(count) / 32.0f;
    const double bars = law::kRateBars[std::clamp(settings.phaseRate, 0, 7)];
    const double cycles = barCycles(moment.ppq, moment.barQuarters, bars);
    moveSweep(channels[0], cycles, wobble, maxStep, snap);
    moveSweep(channels[1], cycles + 0.25, wobble, maxStep, snap); // a quarter cycle ahead
    display = channels[0].sweep;

    const float phaserFeedback = std::min(0.65f * depth + 0.28f * kaputt, kMaxFeedback);
    const float flangerFeedback = std::min(0.6f * depth + 0.3f * kaputt, kMaxFeedback);
    const float depthFactor = std::min(1.6f * depth, 1.0f);

    for (Channel& channel : channels)
    {
        if (typeOld < 1.0f || type < 1.0f) // the phaser runs in this call
        {
            channel.coefficientOld = allPassCoefficient(channel, channel.sweepOld);
            channel.coefficient = allPassCoefficient(channel, channel.sweep);
        }
        if (typeOld > 0.0f || type > 0.0f) // the flanger runs in this call
        {
            channel.delayOld = flangerDelay(channel, channel.sweepOld);
            channel.delay = flangerDelay(channel, channel.sweep);
        }
    }

    process(left, right, count, typeOld, type, phaserFeedback, flangerFeedback, depthFactor, levelStart, levelEnd);
}

} // namespace pln

#endif // PELLONAR_PHASE_MODULE_ONCE

HWY_BEFORE_NAMESPACE();
namespace pln::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using lanes::HWY_NAMESPACE::stereoOf;
using lanes::HWY_NAMESPACE::storeStereo;

namespace
{
constexpr int kSpan = 32; // samples per pass; longer calls run in several passes
constexpr int kStages = PhaseState::kStages;
static_assert(kStages == 6, "the all-passes run in two trios");

// Per-sample values of one pass, shared by both channels.
struct Ramps
{
    int length = 0;
    float x[kSpan];      // n / count, the position in the call
    float mix[kSpan];    // type mix, 0 phaser .. 1 flanger
    float weight[kSpan]; // wet share: on-level times depth factor
};

// The six states, the feedback and the coefficient ramp of both channels, for the sample loop
// (lanes/StereoLanes.h: both channels in one vector, or in two on a one-lane build).
template <class D>
struct PhaserLanes
{
    using V = hn::Vec<D>;
    static constexpr int kGroupCount = lanes::HWY_NAMESPACE::kStereoGroups<D>;
    V state[kGroupCount][kStages];
    V feedback[kGroupCount];
    V from[kGroupCount]; // coefficient at the call's start
    V span[kGroupCount]; // its change over the call

    HWY_INLINE PhaserLanes(D d, const PhaseState::Channel& l, const PhaseState::Channel& r)
    {
        for (int g = 0; g < kGroupCount; ++g)
        {
            for (std::size_t k = 0; k < kStages; ++k)
                state[g][k] = stereoOf(d, g, l.allPass[k], r.allPass[k]);
            feedback[g] = stereoOf(d, g, l.feedback, r.feedback);
            from[g] = stereoOf(d, g, l.coefficientOld, r.coefficientOld);
            span[g] = stereoOf(d, g, l.coefficient - l.coefficientOld, r.coefficient - r.coefficientOld);
        }
    }

    HWY_INLINE void storeTo(D d, PhaseState::Channel& l, PhaseState::Channel& r) const
    {
        for (int g = 0; g < kGroupCount; ++g)
        {
            for (std::size_t k = 0; k < kStages; ++k)
                storeStereo(d, g, state[g][k], l.allPass[k], r.allPass[k]);
            storeStereo(d, g, feedback[g], l.feedback, r.feedback);
        }
    }

    // One sample of group g through the six all-passes with coefficient a = from + span * x: returns
    // the sixth stage's output, which is also what the feedback takes back to the next sample.
    // The stages go in twos of three: from a trio's input u, its outputs are y1 = a u + s1,
    // y2 = a^2 u + (a s1 + s2) and y3 = a^3 u + (a^2 s1 + a s2 + s3), whose state terms need not
    // wait for u. So the chain from one sample's feedback to the next holds two multiplies and
    // adds per trio rather than one per stage, and that chain sets the pace.
    HWY_INLINE V step(D d, int g, V input, float x, V feedbackGain)
    {
        const V a = from[g] + span[g] * hn::Set(d, x);
        const V a2 = a * a;
        const V a3 = a2 * a;
        const auto trio = [&](V& s1, V& s2, V& s3, V u) HWY_ATTR {
            const V c2 = a * s1 + s2;
            const V c3 = (a2 * s1 + a * s2) + s3;
            const V y1 = a * u + s1;
            const V y2 = a2 * u + c2;
            const V y3 = a3 * u + c3;
            s1 = u - a * y1;
            s2 = y1 - a * y2;
            s3 = y2 - a * y3;
            return y3;
        };
        V* st = state[g];
        const V u = trio(st[3], st[4], st[5], trio(st[0], st[1], st[2], input + feedbackGain * feedback[g]));
        feedback[g] = u;
        return u;
    }
};

// The six all-passes in their feedback loop for the samples whose type mix is below 1; writes the
// sixth stage's output (0 where the stages are skipped). Both channels run in one pass, so their
// two chains of dependent multiplies and adds overlap.
template <class D>
HWY_INLINE void runPhaser(D d, PhaseState::Channel& l, PhaseState::Channel& r, const Ramps& ramps, const float* left,
                          const float* right, float* outLeft, float* outRight, float feedbackGain)
{
    PhaserLanes<D> lanes(d, l, r);
    const auto gain = hn::Set(d, feedbackGain);
    for (int j = 0; j < ramps.length; ++j)
    {
        if (!(ramps.mix[j] < 1.0f)) // skipped stages keep their states
        {
            outLeft[j] = outRight[j] = 0.0f;
            continue;
        }
        for (int g = 0; g < PhaserLanes<D>::kGroupCount; ++g)
        {
            const auto u = lanes.step(d, g, stereoOf(d, g, left[j], right[j]), ramps.x[j], gain);
            storeStereo(d, g, u, outLeft[j], outRight[j]);
        }
    }
    lanes.storeTo(d, l, r);
}

// Without the flanger the line just records the input (of a call longer than the line, the samples
// that stay in it).
HWY_INLINE void recordDry(PhaseState::Channel& channel, const float* samples, int length)
{
    DelayLine& line = channel.line;
    float* ring = line.samples.data();
    const int mask = line.mask;
    const int size = mask + 1;
    const int skipped = std::max(0, length - size);
    const int write = (line.write + skipped) & mask;
    const int kept = length - skipped;
    const int first = std::min(kept, size - write); // up to the ring's end, then from its start
    const hn::ScalableTag<float> d;
    lanes::HWY_NAMESPACE::copyFloats(d, ring + write, samples + skipped, first);
    lanes::HWY_NAMESPACE::copyFloats(d, ring, samples + skipped + first, kept - first);
    line.write = (line.write + length) & mask;
}

// The usual case, the phaser alone (type mix 0 or below all through the call): everything of a
// sample in one loop. The chain of dependent multiplies and adds through the six stages and the
// feedback sets the pace; the ramps, the crossfade and the line writes fit in beside it.
template <class D>
HWY_INLINE void runPhaserOnly(D d, PhaseState::Channel& l, PhaseState::Channel& r, float* left, float* right,
                              int count, float typeOld, float typeNew, float feedbackGain, float depthFactor,
                              float levelStart, float levelEnd)
{
    using V = hn::Vec<D>;
    recordDry(l, left, count);
    recordDry(r, right, count);
    PhaserLanes<D> lanes(d, l, r);
    const V gain = hn::Set(d, feedbackGain);
    for (int first = 0; first < count; first += kSpan)
    {
        // The ramps of the pass a vector at a time, with the same operations as sample by sample.
        const int length = std::min(kSpan, count - first);
        alignas(64) float xs[kSpan], wetShares[kSpan], weights[kSpan];
        const hn::CappedTag<float, kSpan> dr;
        const auto countV = hn::Set(dr, static_cast<float>(count));
        for (int j = 0; j < length; j += static_cast<int>(hn::Lanes(dr)))
        {
            const auto n = hn::Iota(dr, static_cast<float>(first + j));
            const auto x = n / countV;
            const auto mix = hn::Set(dr, typeOld) + hn::Set(dr, typeNew - typeOld) * x;
            const auto level = hn::Set(dr, levelStart) + hn::Set(dr, levelEnd - levelStart) * n / countV;
            hn::Store(x, dr, xs + j);
            hn::Store(hn::Set(dr, 0.5f) * (hn::Set(dr, 1.0f) - mix), dr, wetShares + j);
            hn::Store(level * hn::Set(dr, depthFactor), dr, weights + j);
        }
        float* outLeft = left + first;
        float* outRight = right + first;
        for (int j = 0; j < length; ++j)
        {
            const V wetShare = hn::Set(d, wetShares[j]);
            const V weight = hn::Set(d, weights[j]);
            const float inLeft = outLeft[j];
            const float inRight = outRight[j];
            for (int g = 0; g < PhaserLanes<D>::kGroupCount; ++g)
            {
                const V s = stereoOf(d, g, inLeft, inRight);
                const V u = lanes.step(d, g, s, xs[j], gain);
                const V wet = wetShare * (u + s);
                storeStereo(d, g, s + (wet - s) * weight, outLeft[j], outRight[j]);
            }
        }
    }
    lanes.storeTo(d, l, r);
}

// The flanger of one channel: reads the line behind the write index, then writes the input plus
// the fed-back read (the input alone where the type mix is 0 or below). A read reaches back to
// the slot floor(delay) - 2 behind its own write index, so runs of that many samples can read
// first and write afterwards and still see exactly what a sample-by-sample loop sees.
HWY_INLINE void runFlanger(PhaseState::Channel& channel, const Ramps& ramps, const float* samples, float* reads,
                           float feedbackGain)
{
    // Each delay split as readCatmullRom does: the whole samples rounded up (where the fraction is
    // 0, the whole delay itself) and the cubic's position.
    int ceiling[kSpan];
    float fraction[kSpan];
    int shortest = kSpan + 2;
    for (int j = 0; j < ramps.length; ++j)
    {
        const float d = channel.delayOld + (channel.delay - channel.delayOld) * ramps.x[j] + 2.0f;
        const float whole = std::floor(d);
        const float part = d - whole;
        const auto wholeSamples = static_cast<int>(whole);
        ceiling[j] = part > 0.0f ? wholeSamples + 1 : wholeSamples;
        fraction[j] = part > 0.0f ? 1.0f - part : 0.0f;
        shortest = std::min(shortest, wholeSamples);
    }
    const int run = std::max(1, shortest - 2);

    DelayLine& line = channel.line;
    float* ring = line.samples.data();
    const int mask = line.mask;
    const int size = mask + 1;
    int write = line.write;
    for (int j0 = 0; j0 < ramps.length; j0 += run)
    {
        const int j1 = std::min(ramps.length, j0 + run);
        const int m = j1 - j0;
        // The delay moves monotonically: when the run's ends round up alike, all its reads do and
        // their taps lie side by side.
        const int first = (write - ceiling[j0] - 1) & mask;
        if (ceiling[j1 - 1] == ceiling[j0] && first + m + 3 <= size)
        {
            const float* a = ring + first;
            for (int k = 0; k < m; ++k)
                reads[j0 + k] = catmullRom(a[k], a[k + 1], a[k + 2], a[k + 3], fraction[j0 + k]);
        }
        else
        {
            for (int j = j0; j < j1; ++j)
            {
                const int i = write + (j - j0) - ceiling[j];
                reads[j] = catmullRom(ring[(i - 1) & mask], ring[i & mask], ring[(i + 1) & mask], ring[(i + 2) & mask],
                                      fraction[j]);
            }
        }
        if (write + m <= size)
        {
            float* out = ring + write;
            for (int k = 0; k < m; ++k)
                out[k] = ramps.mix[j0 + k] > 0.0f ? samples[j0 + k] + feedbackGain * reads[j0 + k] : samples[j0 + k];
        }
        else
        {
            for (int j = j0; j < j1; ++j)
                ring[(write + (j - j0)) & mask] = ramps.mix[j] > 0.0f ? samples[j] + feedbackGain * reads[j] : samples[j];
        }
        write = (write + m) & mask;
    }
    line.write = write;
}

// wet = phaser share (type mix below 1) plus flanger share (type mix above 0), then the crossfade.
HWY_INLINE void mixOut(const Ramps& ramps, float* samples, const float* phaser, const float* flanger, bool flanging)
{
    for (int j = 0; j < ramps.length; ++j)
    {
        const float s = samples[j];
        const float mix = ramps.mix[j];
        float wet = mix < 1.0f ? 0.5f * (1.0f - mix) * (phaser[j] + s) : 0.0f;
        if (flanging)
            wet = mix > 0.0f ? wet + 0.6f * mix * (flanger[j] + s) : wet;
        samples[j] = crossfade(s, wet, ramps.weight[j]);
    }
}
} // namespace

// Both channels through the phaser, the flanger or both while the type glides, in passes of up to
// kSpan samples.
void phaseProcess(PhaseState& self, float* left, float* right, int count, float typeOld, float typeNew,
                  float phaserFeedback, float flangerFeedback, float depthFactor, float levelStart, float levelEnd)
{
    const lanes::HWY_NAMESPACE::StereoTag pair;
    auto& channels = self.channels;
    if (typeOld <= 0.0f && typeNew <= 0.0f)
    {
        runPhaserOnly(pair, channels[0], channels[1], left, right, count, typeOld, typeNew, phaserFeedback, depthFactor,
                      levelStart, levelEnd);
        return;
    }
    Ramps ramps;
    float phaserLeft[kSpan], phaserRight[kSpan], flangerLeft[kSpan], flangerRight[kSpan];
    for (int first = 0; first < count; first += kSpan)
    {
        ramps.length = std::min(kSpan, count - first);
        bool phasing = false, flanging = false;
        for (int j = 0; j < ramps.length; ++j)
        {
            const int n = first + j;
            const float x = static_cast<float>(n) / static_cast<float>(count);
            ramps.x[j] = x;
            ramps.mix[j] = typeOld + (typeNew - typeOld) * x;
            ramps.weight[j] = levelAt(levelStart, levelEnd, n, count) * depthFactor;
            phasing = phasing || ramps.mix[j] < 1.0f;
            flanging = flanging || ramps.mix[j] > 0.0f;
        }
        float* l = left + first;
        float* r = right + first;

        if (phasing)
            runPhaser(pair, channels[0], channels[1], ramps, l, r, phaserLeft, phaserRight, phaserFeedback);
        else
        {
            std::fill_n(phaserLeft, ramps.length, 0.0f);
            std::fill_n(phaserRight, ramps.length, 0.0f);
        }
        if (flanging)
        {
            runFlanger(channels[0], ramps, l, flangerLeft, flangerFeedback);
            runFlanger(channels[1], ramps, r, flangerRight, flangerFeedback);
        }
        else
        {
            recordDry(channels[0], l, ramps.length);
            recordDry(channels[1], r, ramps.length);
        }
        mixOut(ramps, l, phaserLeft, flangerLeft, flanging);
        mixOut(ramps, r, phaserRight, flangerRight, flanging);
    }
}
} // namespace pln::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pln
{
HWY_EXPORT(phaseProcess);

void PhaseState::process(float* left, float* right, int count, float typeOld, float typeNew, float phaserFeedback,
                         float flangerFeedback, float depthFactor, float levelStart, float levelEnd)
{
    HWY_DYNAMIC_DISPATCH(phaseProcess)(*this, left, right, count, typeOld, typeNew, phaserFeedback, flangerFeedback,
                                       depthFactor, levelStart, levelEnd);
}
} // namespace pln
#endif
