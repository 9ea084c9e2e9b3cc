// The vector loops of this file are built once per processor family (see lanes/Targets.h): the
// file is compiled again for each; the parts inside the guard only once.
// Its AVX-512 build gains under 15 % over the AVX2 one, so processors with AVX-512 run the AVX2
// build.
#undef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_SSE4 | HWY_AVX3 | HWY_AVX3_DL)
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/FilterModule.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "FilterModule.h"
#include "lanes/Targets.h"

#include "lanes/FloatLanes.h"
#include "Law.h"
#include "Moment.h"
#include "Settings.h"
#include "lanes/DoubleLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

using namespace pln::lanes; // the double and float lanes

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

// The vector helpers are all inlined, so the warning about passing 32-byte vectors without AVX is
// only noise here.
#pragma GCC diagnostic ignored "-Wpsabi"

using Floats = float __attribute__((vector_size(32))); // eight float lanes
using Ints = int __attribute__((vector_size(32)));
constexpr int kFloatLanes = 8;

#define PLN_FILTER_INLINE inline __attribute__((always_inline))

PLN_FILTER_INLINE Floats loadFloats(const float* p)
{
    Floats v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

PLN_FILTER_INLINE void storeFloats(float* p, Floats v)
{
    std::memcpy(p, &v, sizeof v);
}

// Sample indices first .. first + 7 as floats, as static_cast<float>(n) gives them.
PLN_FILTER_INLINE Floats indexFloats(int first)
{
    const Ints n = Ints{0, 1, 2, 3, 4, 5, 6, 7} + first;
    return __builtin_convertvector(n, Floats);
}

// The anti-aliased saturator of both channels over count <= kPass samples:
// out[c][n] = AdaaTanh(drive*in[c][n])/drive. The driven inputs and their tanh integrals are taken
// for the whole pass first, four at a time; each step (adaaStep) then needs only its two
// neighbours. `previous` and `previousIntegral` are the memories.
PLN_FILTER_INLINE void saturateStereo(const float* const (&in)[2], int count, float drive,
                                      std::array<double, 2>& previous, std::array<double, 2>& previousIntegral,
                                      float* const (&out)[2])
{
    using exactMath::Double4;
    alignas(32) double x[2][kPass + 4];
    alignas(32) double integral[2][kPass + 4];
    const int padded = (count + 3) & ~3;
    const double driveDouble = static_cast<double>(drive);
    for (int c = 0; c < 2; ++c)
    {
        x[c][0] = previous[c];
        integral[c][0] = previousIntegral[c];
        for (int n = 0; n < count; ++n)
            x[c][n + 1] = static_cast<double>(drive * in[c][n]);
        for (int n = count; n < padded; ++n) // the unused lanes repeat the last input
            x[c][n + 1] = x[c][count];
    }
    // Left and right go in step, four samples each, so that their long chains of dependent
    // operations overlap.
    for (int n = 1; n <= padded; n += 4)
        for (int c = 0; c < 2; ++c)
            tanhIntegrals<Double4>(x[c] + n, integral[c] + n, 4);
    for (int n = 1; n <= padded; n += 4)
        for (int c = 0; c < 2; ++c)
            adaaSteps<Double4>(x[c], integral[c], n, 4, 1, [&](int k, Double4 y) __attribute__((always_inline)) {
                const auto result = __builtin_convertvector(y / driveDouble, lanes::Lanes);
                std::memcpy(out[c] + k - 1, &result, sizeof result); // out has room for whole groups of four
            });
    for (int c = 0; c < 2; ++c)
    {
        previous[c] = x[c][count];
        previousIntegral[c] = integral[c][count];
    }
}

// moveToward, here where the compiler can inline it: at most maxStep from value toward target.
float stepToward(float value, float target, float maxStep)
{
    return value + std::clamp(target - value, -maxStep, maxStep);
}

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
        weights[i] = stepToward(startWeights[i], targets[i], kindStep);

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
    sweep = woken ? sweepTarget : stepToward(sweep, sweepTarget, kSweepOctavesPerSample * static_cast<float>(count));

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

// The sample loop in block-wise passes of up to kPass samples: the saturator for the whole pass,
// then the filter, envelope and level-match powers (the only recursive parts) sample by sample
// with left and right as two lanes, then the level-match gain and the crossfade.
PLN_BUILD_INLINE void FilterState::processSamplesBody(float* left, float* right, int count,
                                                 const std::array<float, 3>& startWeights, bool saturate,
                                                 float drive, float levelStart, float levelEnd)
{
    using lanes::Lanes;
    using lanes::splat;
    const Lanes a1Lanes = splat(a1);
    const Lanes a2Lanes = splat(a2);
    const Lanes a3Lanes = splat(a3);
    const Lanes dampingLanes = splat(damping);
    const float countFloat = static_cast<float>(count);
    const float coefficient = match.coefficient;
    const float attackCoefficient = attack; // in registers, so that the choice below needs no branch
    const float releaseCoefficient = release;
    float dryPower = match.dryPower;
    float wetPower = match.wetPower;
    float follower = envelope;
    Lanes state1{ic1[0], ic1[1], 0.0f, 0.0f};
    Lanes state2{ic2[0], ic2[1], 0.0f, 0.0f};

    for (int start = 0; start < count; start += kPass)
    {
        const int length = std::min(kPass, count - start);
        float* const inLeft = left + start;
        float* const inRight = right + start;

        alignas(32) float saturatedLeft[kPass];
        alignas(32) float saturatedRight[kPass];
        const float* uLeft = inLeft;
        const float* uRight = inRight;
        if (saturate)
        {
            saturateStereo({inLeft, inRight}, length, drive, saturatorInput, saturatorIntegral,
                           {saturatedLeft, saturatedRight});
            uLeft = saturatedLeft;
            uRight = saturatedRight;
        }

        // Kind weights ramped by x = n/count.
        alignas(32) float low[kPass], band[kPass], high[kPass];
        for (int n = 0; n < length; n += kFloatLanes)
        {
            const Floats x = indexFloats(start + n) / countFloat;
            storeFloats(low + n, startWeights[kLow] + (weights[kLow] - startWeights[kLow]) * x);
            storeFloats(band + n, startWeights[kBand] + (weights[kBand] - startWeights[kBand]) * x);
            storeFloats(high + n, startWeights[kHigh] + (weights[kHigh] - startWeights[kHigh]) * x);
        }

        alignas(32) float wetLeft[kPass], wetRight[kPass];
        for (int n = 0; n < length; ++n)
        {
            const float l = inLeft[n];
            const float r = inRight[n];
            const float peak = std::max(std::fabs(l), std::fabs(r));
            follower += (peak > follower ? attackCoefficient : releaseCoefficient) * (peak - follower);

            const Lanes u{uLeft[n], uRight[n], 0.0f, 0.0f};
            const Lanes d = u - state2;
            const Lanes bp = a1Lanes * state1 + a2Lanes * d;
            const Lanes lp = state2 + a2Lanes * state1 + a3Lanes * d;
            state1 = 2.0f * bp - state1;
            state2 = 2.0f * lp - state2;
            const Lanes wet =
                high[n] * (u - dampingLanes * bp - lp) + band[n] * (dampingLanes * bp + 0.04f * lp) + low[n] * lp;

            // LevelMatch::track
            const float dryMid = (l + r) * 0.5f;
            const float wetMid = (wet[0] + wet[1]) * 0.5f;
            dryPower += coefficient * (dryMid * dryMid - dryPower);
            wetPower += coefficient * (wetMid * wetMid - wetPower);
            wetLeft[n] = wet[0];
            wetRight[n] = wet[1];
        }

        // Level-match gain, on-level and crossfade (LevelMatch::gainAt, levelAt, crossfade).
        const float gainStart = match.oldGain;
        const float gainSpan = match.newGain - match.oldGain;
        const float levelSpan = levelEnd - levelStart;
        int n = 0;
        for (; n + kFloatLanes <= length; n += kFloatLanes)
        {
            const Floats index = indexFloats(start + n);
            const Floats gain = gainStart + gainSpan * index / countFloat;
            const Floats weight = levelStart + levelSpan * index / countFloat;
            const Floats l = loadFloats(inLeft + n);
            const Floats r = loadFloats(inRight + n);
            storeFloats(inLeft + n, l + (loadFloats(wetLeft + n) * gain - l) * weight);
            storeFloats(inRight + n, r + (loadFloats(wetRight + n) * gain - r) * weight);
        }
        for (; n < length; ++n)
        {
            const float gain = match.gainAt(start + n, count);
            const float weight = levelAt(levelStart, levelEnd, start + n, count);
            inLeft[n] = crossfade(inLeft[n], wetLeft[n] * gain, weight);
            inRight[n] = crossfade(inRight[n], wetRight[n] * gain, weight);
        }
    }

    ic1 = {state1[0], state1[1]};
    ic2 = {state2[0], state2[1]};
    envelope = follower;
    match.dryPower = dryPower;
    match.wetPower = wetPower;
}

} // namespace pln

#endif // PELLONAR_FILTER_MODULE_ONCE

HWY_BEFORE_NAMESPACE();
namespace pln::HWY_NAMESPACE
{
void filterProcessSamples(FilterState& self, float* left, float* right, int count, const std::array<float, 3>& startWeights, bool saturate, float drive, float levelStart, float levelEnd)
{
    self.processSamplesBody(left, right, count, startWeights, saturate, drive, levelStart, levelEnd);
}
} // namespace pln::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pln
{
HWY_EXPORT(filterProcessSamples);

void FilterState::processSamples(float* left, float* right, int count, const std::array<float, 3>& startWeights, bool saturate, float drive, float levelStart, float levelEnd)
{
    HWY_DYNAMIC_DISPATCH(filterProcessSamples)(*this, left, right, count, startWeights, saturate, drive, levelStart, levelEnd);
}
} // namespace pln
#endif
