// The vector loops of this file are built once per processor family (see lanes/Targets.h): the
// file is compiled again for each; the parts inside the guard only once.
// Its AVX-512 build gains under 15 % over the AVX2 one, so processors with AVX-512 run the AVX2
// build.
#undef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_AVX3 | HWY_AVX3_DL)
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/FilterModule.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "FilterModule.h"
#include "lanes/Targets.h"

#include "Law.h"
#include "Moment.h"
#include "Settings.h"
#include "lanes/SaturatorLanes.h"
#include "lanes/StereoLanes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#ifndef PELLONAR_FILTER_MODULE_ONCE
#define PELLONAR_FILTER_MODULE_ONCE

namespace pln
{
namespace
{
constexpr std::uint32_t kJumpChanceKey = 0xF17;
constexpr std::uint32_t kJumpSizeKey = 0xF18;
constexpr double kKindGlideSeconds = 0.05;
constexpr double kSmoothingSeconds = 0.03; // frequency, move and jump smoothing
constexpr float kSweepOctavesPerSample = 0.004f;
constexpr float kLowestCutoff = 40.0f;
constexpr double kDisplayOctaveSpan = 5.480639; // ln(12000 / 50)
constexpr int kPass = 32; // samples per block-wise pass; longer calls are done in several passes

// The three kind weights of a filterType choice (below 1 low pass, above 1 high pass).
std::array<float, 3> kindTargets(int filterType)
{
    return {filterType < 1 ? 1.0f : 0.0f, filterType == 1 ? 1.0f : 0.0f, filterType > 1 ? 1.0f : 0.0f};
}
} // namespace

void FilterState::prepare(double rate)
{
    sampleRate = rate;
    match.setup(0.5011872f, 7.943283f, static_cast<float>(poleSeconds(0.6, rate))); // -6 dB .. +18 dB
    attack = static_cast<float>(poleSeconds(0.005, rate));
    release = static_cast<float>(poleSeconds(0.15, rate));
    smoothingCount = -1; // depends on the rate
    reset();
}

void FilterState::reset()
{
    clearRunningState();
    asleep = true;
}

void FilterState::clearRunningState()
{
    // The kind weights and the published display keep their values while the module sleeps.
    ic1 = {};
    ic2 = {};
    saturatorInput = {};
    saturatorIntegral = {}; // the integral of tanh at 0
    match.reset();
    envelope = 0.0f;
    jump = 0.0f;
    jumpSmoothed = 0.0f;
    jumpBeat = -1;
    sweep = 0.0f;
    octaves = 0.0f;
    smoothedFreq = 0.5f;
    smoothedMove = 0.0f;
}

float FilterState::envelopeOctaves(float move) const
{
    // -42 dB and below open nothing, -6 dB and above open the full 3*|move| octaves.
    const double db = 20.0 * std::log10(static_cast<double>(envelope) + 1e-9);
    return static_cast<float>(std::clamp((db + 42.0) / 36.0, 0.0, 1.0)) * (-3.0f * move);
}

void FilterState::drawBeatJump(const Moment& moment, float kaputt, float smoothing)
{
    // Clamped so that any song position converts safely.
    const auto beat = static_cast<std::int64_t>(std::clamp(std::floor(moment.ppq), -9.0e18, 9.0e18));
    if (beat != jumpBeat)
    {
        jumpBeat = beat;
        const auto seed = static_cast<std::uint32_t>(moment.seed);
        jump = hash01(seed, kJumpChanceKey, beat) < 0.6 * kaputt
                   ? static_cast<float>((2.0 * hash01(seed, kJumpSizeKey, beat) - 1.0) * 1.5)
                   : 0.0f;
    }
    jumpSmoothed += smoothing * (jump - jumpSmoothed);
}

void FilterState::run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
                      float levelStart, float levelEnd)
{
    if (levelsOff(levelStart, levelEnd))
    {
        if (fallAsleep())
            clearRunningState();
        return;
    }
    const bool woken = asleep;
    asleep = false;

    const float kaputt = std::clamp(moment.kaputt, 0.0f, 1.0f);
    const float kick = std::clamp(moment.kickLevel, 0.0f, 1.0f);

    // Kind weights glide to the chosen kind; a wake-up takes it at once.
    const std::array<float, 3> targets = kindTargets(settings.filterType);
    const std::array<float, 3> startWeights = woken ? targets : weights;
    const auto kindStep = static_cast<float>(count / (kKindGlideSeconds * sampleRate));
    for (std::size_t i = 0; i < 3; ++i)
        weights[i] = moveToward(startWeights[i], targets[i], kindStep);

    if (count != smoothingCount)
    {
        smoothingCount = count;
        smoothingPerCall = static_cast<float>(poleSeconds(kSmoothingSeconds, sampleRate, count));
    }
    const float smoothing = woken ? 1.0f : smoothingPerCall;
    smoothedFreq += smoothing * (std::clamp(settings.filterFreq, 0.0f, 1.0f) - smoothedFreq);
    smoothedMove += smoothing * (std::clamp(settings.filterMove, -1.0f, 1.0f) - smoothedMove);
    if (smoothedFreq != baseCutoffOf) // a settled frequency needs no new power
    {
        baseCutoffOf = smoothedFreq;
        baseCutoffHz = 200.0 * std::pow(20.0, static_cast<double>(smoothedFreq)); // 200 Hz .. 4 kHz
    }
    const double baseCutoff = baseCutoffHz;

    // Move above 0 sweeps with the bars, below 0 follows the input envelope.
    const float move = smoothedMove;
    float sweepTarget = 0.0f;
    float envelopeOffset = 0.0f;
    if (move > 0.0f)
    {
        const double bars = law::kRateBars[std::clamp(settings.filterRate, 0, 7)];
        const double cycles = barCycles(moment.ppq, moment.barQuarters, bars);
        const double raised = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (cycles - std::floor(cycles)));
        sweepTarget = static_cast<float>((2.0 * raised - 1.0) * 2.0 * move);
    }
    else if (move < 0.0f)
    {
        envelopeOffset = envelopeOctaves(move);
    }
    sweep = woken ? sweepTarget : moveToward(sweep, sweepTarget, kSweepOctavesPerSample * static_cast<float>(count));

    drawBeatJump(moment, kaputt, smoothingPerCall); // smoothed on wake-up too

    octaves = -1.5f * kick + envelopeOffset + sweep + jumpSmoothed;
    double cutoff = baseCutoff * std::exp2(static_cast<double>(octaves));
    cutoff = cutoff < kLowestCutoff ? kLowestCutoff : std::min(cutoff, 0.45 * sampleRate);
    display = static_cast<float>(std::clamp(std::log(cutoff / 50.0) / kDisplayOctaveSpan, 0.0, 1.0));

    damping = 1.0f / (2.2f + 12.0f * kaputt);
    const double g = std::tan(std::numbers::pi * std::max(cutoff, 20.0) / sampleRate);
    const double k = damping;
    const double c1 = 1.0 / (1.0 + g * (g + k));
    a1 = static_cast<float>(c1);
    a2 = static_cast<float>(g * c1);
    a3 = static_cast<float>(g * g * c1);

    const bool saturate = kaputt > 0.001f;
    if (kaputt != driveOf)
    {
        driveOf = kaputt;
        driveGain = static_cast<float>(std::pow(10.0, 12.0 * kaputt / 20.0));
    }
    const float drive = driveGain;

    match.beginCall();

    if (count > 0)
        processSamples(left, right, count, startWeights, saturate, drive, levelStart, levelEnd);
}

} // namespace pln

#endif // PELLONAR_FILTER_MODULE_ONCE

HWY_BEFORE_NAMESPACE();
namespace pln::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using lanes::HWY_NAMESPACE::stereoOf;
using lanes::HWY_NAMESPACE::storeStereo;

namespace
{
// The anti-aliased saturator of both channels over count <= kPass samples:
// out[c][n] = AdaaTanh(drive*in[c][n])/drive. The driven inputs and their tanh integrals are taken
// for the whole pass first, four at a time; each step (adaaStep) then needs only its two
// neighbours. `previous` and `previousIntegral` are the memories.
HWY_INLINE void saturateStereo(const float* const (&in)[2], int count, float drive,
                               std::array<double, 2>& previous, std::array<double, 2>& previousIntegral,
                               float* const (&out)[2])
{
    namespace saturator = lanes::HWY_NAMESPACE;
    const hn::CappedTag<double, 4> d; // four samples of a channel, or one in a one-lane build
    const int step = static_cast<int>(hn::Lanes(d));
    HWY_ALIGN double x[2][kPass + 4];
    HWY_ALIGN double integral[2][kPass + 4];
    const int padded = (count + step - 1) / step * step;
    for (int c = 0; c < 2; ++c)
    {
        x[c][0] = previous[c];
        integral[c][0] = previousIntegral[c];
        for (int n = 0; n < count; ++n)
            x[c][n + 1] = static_cast<double>(drive * in[c][n]);
        for (int n = count; n < padded; ++n) // the unused lanes repeat the last input
            x[c][n + 1] = x[c][count];
    }
    // Left and right go in step, so that their long chains of dependent operations overlap.
    for (int n = 1; n <= padded; n += step)
        for (int c = 0; c < 2; ++c)
            saturator::tanhIntegrals(d, x[c] + n, integral[c] + n, step);
    for (int n = 1; n <= padded; n += step)
        for (int c = 0; c < 2; ++c)
            saturator::adaaSteps(d, x[c], integral[c], n, step, 1, [&](auto dk, int k, auto y) HWY_ATTR {
                // out has room for whole vectors
                const hn::Rebind<float, decltype(dk)> dfk;
                hn::StoreU(hn::DemoteTo(dfk, y / hn::Set(dk, static_cast<double>(drive))), dfk, out[c] + k - 1);
            });
    for (int c = 0; c < 2; ++c)
    {
        previous[c] = x[c][count];
        previousIntegral[c] = integral[c][count];
    }
}

// Sample indices first, first + 1, ... as floats, as static_cast<float>(n) gives them.
template <class D>
HWY_INLINE hn::Vec<D> indexFloats(D d, int first)
{
    return hn::ConvertTo(d, hn::Iota(hn::RebindToSigned<D>(), first));
}

// The kind weights ramped by x = n/count over a pass: whole vectors, as the arrays have room for
// kPass samples, a multiple of every build's lanes.
template <class D>
HWY_INLINE void rampWeights(D d, int start, int length, float countFloat, const std::array<float, 3>& from,
                            const std::array<float, 3>& to, float* low, float* band, float* high)
{
    using V = hn::Vec<D>;
    const V count = hn::Set(d, countFloat);
    const auto ramp = [&](int kind, V x) HWY_ATTR {
        const auto k = static_cast<std::size_t>(kind);
        return hn::Set(d, from[k]) + hn::Set(d, to[k] - from[k]) * x;
    };
    for (int n = 0; n < length; n += static_cast<int>(hn::Lanes(d)))
    {
        const V x = indexFloats(d, start + n) / count;
        hn::StoreU(ramp(FilterState::kLow, x), d, low + n);
        hn::StoreU(ramp(FilterState::kBand, x), d, band + n);
        hn::StoreU(ramp(FilterState::kHigh, x), d, high + n);
    }
}

// The state-variable filter's coefficients and integrator states of both channels
// (lanes/StereoLanes.h), for the sample loop.
template <class D>
struct FilterLanes
{
    using V = hn::Vec<D>;
    static constexpr int kGroups = lanes::HWY_NAMESPACE::kStereoGroups<D>;
    V a1, a2, a3, damping;
    V state1[kGroups], state2[kGroups];

    HWY_INLINE FilterLanes(D d, const FilterState& f)
        : a1(hn::Set(d, f.a1)), a2(hn::Set(d, f.a2)), a3(hn::Set(d, f.a3)), damping(hn::Set(d, f.damping))
    {
        for (int g = 0; g < kGroups; ++g)
        {
            state1[g] = stereoOf(d, g, f.ic1[0], f.ic1[1]);
            state2[g] = stereoOf(d, g, f.ic2[0], f.ic2[1]);
        }
    }

    HWY_INLINE void storeTo(D d, FilterState& f) const
    {
        for (int g = 0; g < kGroups; ++g)
        {
            storeStereo(d, g, state1[g], f.ic1[0], f.ic1[1]);
            storeStereo(d, g, state2[g], f.ic2[0], f.ic2[1]);
        }
    }

    // One sample u of group g through the filter: the blend of its low, band and high outputs.
    HWY_INLINE V step(D d, int g, V u, float low, float band, float high)
    {
        const V two = hn::Set(d, 2.0f);
        const V dd = u - state2[g];
        const V bp = a1 * state1[g] + a2 * dd;
        const V lp = state2[g] + a2 * state1[g] + a3 * dd;
        state1[g] = two * bp - state1[g];
        state2[g] = two * lp - state2[g];
        return hn::Set(d, high) * (u - damping * bp - lp) + hn::Set(d, band) * (damping * bp + hn::Set(d, 0.04f) * lp)
               + hn::Set(d, low) * lp;
    }
};

// Level-match gain, on-level and crossfade (LevelMatch::gainAt, levelAt, crossfade) of the
// samples n, n + 1, ... of the pass that starts at sample `start` of the call.
template <class D>
HWY_INLINE void finishSamples(D d, int start, int n, float countFloat, float gainStart, float gainSpan,
                              float levelStart, float levelSpan, float* left, float* right, const float* wetLeft,
                              const float* wetRight)
{
    using V = hn::Vec<D>;
    const V index = indexFloats(d, start + n);
    const V count = hn::Set(d, countFloat);
    const V gain = hn::Set(d, gainStart) + hn::Set(d, gainSpan) * index / count;
    const V weight = hn::Set(d, levelStart) + hn::Set(d, levelSpan) * index / count;
    const V l = hn::LoadU(d, left + n);
    const V r = hn::LoadU(d, right + n);
    hn::StoreU(l + (hn::LoadU(d, wetLeft + n) * gain - l) * weight, d, left + n);
    hn::StoreU(r + (hn::LoadU(d, wetRight + n) * gain - r) * weight, d, right + n);
}
} // namespace

// The sample loop in block-wise passes of up to kPass samples: the saturator for the whole pass,
// then the filter, envelope and level-match powers (the only recursive parts) sample by sample
// with left and right as two lanes, then the level-match gain and the crossfade.
void filterProcessSamples(FilterState& self, float* left, float* right, int count,
                          const std::array<float, 3>& startWeights, bool saturate, float drive, float levelStart,
                          float levelEnd)
{
    const hn::ScalableTag<float> d;
    const lanes::HWY_NAMESPACE::StereoTag stereo;
    FilterLanes<decltype(stereo)> filter(stereo, self);
    LevelMatch& match = self.match;
    const float countFloat = static_cast<float>(count);
    const float coefficient = match.coefficient;
    const float attackCoefficient = self.attack; // in registers, so that the choice below needs no branch
    const float releaseCoefficient = self.release;
    float dryPower = match.dryPower;
    float wetPower = match.wetPower;
    float follower = self.envelope;

    for (int start = 0; start < count; start += kPass)
    {
        const int length = std::min(kPass, count - start);
        float* const inLeft = left + start;
        float* const inRight = right + start;

        HWY_ALIGN float saturatedLeft[kPass];
        HWY_ALIGN float saturatedRight[kPass];
        const float* uLeft = inLeft;
        const float* uRight = inRight;
        if (saturate)
        {
            saturateStereo({inLeft, inRight}, length, drive, self.saturatorInput, self.saturatorIntegral,
                           {saturatedLeft, saturatedRight});
            uLeft = saturatedLeft;
            uRight = saturatedRight;
        }

        HWY_ALIGN float low[kPass], band[kPass], high[kPass];
        rampWeights(d, start, length, countFloat, startWeights, self.weights, low, band, high);

        HWY_ALIGN float wetLeft[kPass], wetRight[kPass];
        for (int n = 0; n < length; ++n)
        {
            const float l = inLeft[n];
            const float r = inRight[n];
            const float peak = std::max(std::fabs(l), std::fabs(r));
            follower += (peak > follower ? attackCoefficient : releaseCoefficient) * (peak - follower);

            for (int g = 0; g < FilterLanes<decltype(stereo)>::kGroups; ++g)
            {
                const auto wet = filter.step(stereo, g, stereoOf(stereo, g, uLeft[n], uRight[n]), low[n], band[n], high[n]);
                storeStereo(stereo, g, wet, wetLeft[n], wetRight[n]);
            }

            // LevelMatch::track
            const float dryMid = (l + r) * 0.5f;
            const float wetMid = (wetLeft[n] + wetRight[n]) * 0.5f;
            dryPower += coefficient * (dryMid * dryMid - dryPower);
            wetPower += coefficient * (wetMid * wetMid - wetPower);
        }

        const float gainStart = match.oldGain;
        const float gainSpan = match.newGain - match.oldGain;
        const float levelSpan = levelEnd - levelStart;
        const int lanes = static_cast<int>(hn::Lanes(d));
        int n = 0;
        for (; n + lanes <= length; n += lanes)
            finishSamples(d, start, n, countFloat, gainStart, gainSpan, levelStart, levelSpan, inLeft, inRight, wetLeft,
                          wetRight);
        const hn::CappedTag<float, 1> one;
        for (; n < length; ++n)
            finishSamples(one, start, n, countFloat, gainStart, gainSpan, levelStart, levelSpan, inLeft, inRight,
                          wetLeft, wetRight);
    }

    filter.storeTo(stereo, self);
    self.envelope = follower;
    match.dryPower = dryPower;
    match.wetPower = wetPower;
}
} // namespace pln::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pln
{
HWY_EXPORT(filterProcessSamples);

void FilterState::processSamples(float* left, float* right, int count, const std::array<float, 3>& startWeights,
                                 bool saturate, float drive, float levelStart, float levelEnd)
{
    HWY_DYNAMIC_DISPATCH(filterProcessSamples)(*this, left, right, count, startWeights, saturate, drive, levelStart,
                                               levelEnd);
}
} // namespace pln
#endif
