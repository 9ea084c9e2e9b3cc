// The squash is built once per processor family (see lanes/Targets.h): this file is compiled
// again for each; the parts below the guard only once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/SquashModule.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "SquashModule.h"

#include "lanes/DoubleLanes.h"
#include "Law.h"
#include "Moment.h"
#include "Settings.h"
#include "lanes/Targets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace pln::lanes; // the double and float lanes

// Four double lanes (Double4) are used only inside the sample loops and never passed to a call, so
// the warning that their calling convention depends on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#ifndef PELLONAR_SQUASH_MODULE_ONCE
#define PELLONAR_SQUASH_MODULE_ONCE

namespace pln
{

namespace
{
using Float4 = exactMath::Float4;
using Double4 = exactMath::Double4;

inline Float4 splatFloat4(float x)
{
    return Float4{x, x, x, x};
}

inline Float4 loadFloat4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeFloat4(float* p, Float4 v)
{
    std::memcpy(p, &v, sizeof v);
}

inline Double4 loadDouble4(const double* p)
{
    Double4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeDouble4(double* p, const Double4& v)
{
    std::memcpy(p, &v, sizeof v);
}

inline Float4 absFloat4(Float4 x)
{
    using Int4 = int __attribute__((vector_size(16)));
    return reinterpret_cast<Float4>(reinterpret_cast<Int4>(x) & 0x7fffffff);
}

// The float and double lanes of a pass that works `lanes` samples at a time.
template <int lanes>
struct LanesOf;
template <>
struct LanesOf<4>
{
    using Floats = Float4;
    using Doubles = Double4;
};
template <>
struct LanesOf<8>
{
    using Floats = exactMath::Float8;
    using Doubles = exactMath::Double8;
};

template <typename V>
PLN_ALWAYS_INLINE V splatFloats(float x)
{
    return V{} + x;
}

template <typename V>
PLN_ALWAYS_INLINE V loadVector(const void* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
PLN_ALWAYS_INLINE void storeVector(void* p, const V& v)
{
    std::memcpy(p, &v, sizeof v);
}

template <typename V>
PLN_ALWAYS_INLINE V absFloats(V x)
{
    using Ints = decltype(V{} < V{});
    return reinterpret_cast<V>(reinterpret_cast<Ints>(x) & 0x7fffffff);
}

float unit(float v)
{
    return v > 0.0f ? std::min(v, 1.0f) : 0.0f;
}

// Per-sample smoothing coefficient for a time in ms, never faster than `shortestMs`.
float timeCoefficient(float ms, float shortestMs, double sampleRate)
{
    const double seconds = (ms > shortestMs ? ms : shortestMs) / 1000.0;
    return static_cast<float>(poleSeconds(seconds, sampleRate));
}
} // namespace

SquashCharacter squashCharacter(float kind, float amount, float pump, float kaputt)
{
    const float k = std::clamp(kind, 0.0f, 2.0f);
    const float K = kaputt;
    SquashCharacter c;
    c.optoShare = std::clamp(1.0f - k, 0.0f, 1.0f);
    c.tubeShare = std::clamp(k - 1.0f, 0.0f, 1.0f);

    const float attackSlow = lerp3(law::kAttackSlowMs, k);
    const float releaseSlow = lerp3(law::kReleaseSlowMs, k);
    c.attackMs = (1.0f - 0.7f * K) * (attackSlow + pump * (lerp3(law::kAttackFastMs, k) - attackSlow));
    c.releaseMs = (1.0f - 0.5f * K) * (releaseSlow + pump * (lerp3(law::kReleaseFastMs, k) - releaseSlow));
    c.longReleaseMs = std::max((1.0f + 1.5f * c.optoShare) * c.releaseMs, 5.0f);

    c.ratio = lerp3(law::kSquashRatio, k) + amount * lerp3(law::kSquashRatioRange, k) + 30.0f * K;
    c.slope = 1.0f - 1.0f / c.ratio;
    c.kneeDb = lerp3(law::kSquashKnee, k);
    c.thresholdDb = -8.0f - 30.0f * amount - 8.0f * K;

    c.driveDb = 10.0f * K + (0.7f * amount + 0.3f) * lerp3(law::kSquashDriveDb, k);
    c.saturation = std::clamp(c.driveDb / 6.0f, 0.0f, 1.0f);
    c.bias = lerp3(law::kSquashBias, k);
    return c;
}

void SquashState::prepare(double rate)
{
    sampleRate = rate;
    dcCoefficient = static_cast<float>(poleHz(8.0, rate));
    match.setup(0.5011872f, 15.848933f, static_cast<float>(poleSeconds(1.5, rate)));
    reset();
}

void SquashState::reset()
{
    clearRunningState();
    asleep = true;
}

void SquashState::clearRunningState()
{
    display = 0.0f;
    reduction = 0.0f;
    kind = -1.0f;
    saturatorLeft.reset();
    saturatorRight.reset();
    dcLeft = 0.0f;
    dcRight = 0.0f;
    match.reset();
}

// Up to kStretch samples of a call; n0 is the first one's index in the call of N samples. The
// stretch is worked through in passes, so that work without a sample-to-sample dependence runs in
// lanes, `lanes` samples at a time, and overlaps freely: the detector's static curve; the smoothed
// reduction (one step per sample) with the gain and the saturator inputs; the saturators; and the
// DC blockers and level match (one step per sample) with the crossfade, four at a time. A last
// group of fewer samples goes one by one through the same arithmetic. Every lane does the
// operations of the one-by-one code in the same order, so four and eight lanes give the same
// samples.
template <int lanes>
inline __attribute__((always_inline)) void SquashState::runStretchLanes(float* left, float* right, int n0, int count,
                                                                        int N, float levelStart, float levelEnd)
{
    const CallConstants& k = constants;
    using Floats = typename LanesOf<lanes>::Floats;
    using Doubles = typename LanesOf<lanes>::Doubles;
    alignas(64) float curve[kStretch]; // static reduction r, dB
    alignas(64) float compressedLeft[kStretch];
    alignas(64) float compressedRight[kStretch];
    alignas(64) double driveLeft[kStretch]; // saturator inputs
    alignas(64) double driveRight[kStretch];
    alignas(64) float saturatedLeft[kStretch]; // (AdaaTanh - tanh(bias)) / drive
    alignas(64) float saturatedRight[kStretch];
    const int whole = count & ~(lanes - 1);

    // The detector level and the static curve.
    constexpr double kInverseLn10 = 0.43429448190325182765;
    const auto staticCurve = [&k](Floats l, Floats r) __attribute__((always_inline)) {
        const Floats al = absFloats(l);
        const Floats ar = absFloats(r);
        const Floats peak = al < ar ? ar : al; // std::max(al, ar)
        const Doubles level = __builtin_convertvector(peak + 1e-9f, Doubles);
        // 20 log10 as the float log10 times 20: log10 in double, rounded once to float.
        const Floats levelDb = 20.0f * __builtin_convertvector(exactMath::logOf(level) * kInverseLn10, Floats);
        const Floats over = levelDb - k.threshold;
        // Tube bends its slope with the level: softer below 0 dB over, harder above.
        const Floats q = over / 24.0f;
        const Floats bend =
            q < -0.5f ? splatFloats<Floats>(-0.5f) : (0.6f < q ? splatFloats<Floats>(0.6f) : q);
        const Floats s = (1.0f + k.tubeShare * bend) * k.slope;
        const Floats inKnee = s * (over + k.halfKnee) * (over + k.halfKnee) * k.inverseTwoKnee;
        const Floats curveValue = over >= k.halfKnee ? over * s : inKnee;
        return over > -k.halfKnee ? curveValue : Floats{};
    };
    for (int i = 0; i < whole; i += lanes)
        storeVector(curve + i, staticCurve(loadVector<Floats>(left + i), loadVector<Floats>(right + i)));
    if (whole < count)
    {
        alignas(64) float l[lanes] = {};
        alignas(64) float r[lanes] = {};
        std::copy(left + whole, left + count, l);
        std::copy(right + whole, right + count, r);
        storeVector(curve + whole, staticCurve(loadVector<Floats>(l), loadVector<Floats>(r)));
    }

    // The smoothed reduction: attack toward a higher r, release (the long one from 12 dB of reduction
    // on) toward a lower. Its gain exp(-0.11512925 reduction), that is 10^(-reduction/20), is taken
    // in double and rounded once to float.
    float reductionNow = reduction;
    const float releaseSpan = k.longRelease - k.release;
    const auto smooth = [&](float r) {
        const float releasing = k.release + releaseSpan * std::clamp(reductionNow / 12.0f, 0.0f, 1.0f);
        reductionNow += (reductionNow < r ? k.attack : releasing) * (r - reductionNow);
        return reductionNow;
    };
    const double G = k.drive;
    const double bias = k.bias;
    for (int i = 0; i < whole; i += lanes)
    {
        Floats smoothed;
#pragma GCC unroll 8
        for (int j = 0; j < lanes; ++j)
            smoothed[j] = smooth(curve[i + j]);
        const Floats z = -0.11512925f * smoothed;
        const Floats g = __builtin_convertvector(
            exactMath::expOf(__builtin_convertvector(z < -700.0f ? splatFloats<Floats>(-700.0f) : z, Doubles)),
            Floats);
        const Floats compressedL = loadVector<Floats>(left + i) * g;
        const Floats compressedR = loadVector<Floats>(right + i) * g;
        storeVector(compressedLeft + i, compressedL);
        storeVector(compressedRight + i, compressedR);
        storeVector(driveLeft + i, __builtin_convertvector(compressedL, Doubles) * G + bias);
        storeVector(driveRight + i, __builtin_convertvector(compressedR, Doubles) * G + bias);
    }
    for (int n = whole; n < count; ++n)
    {
        const float z = -0.11512925f * smooth(curve[n]);
        const auto g = static_cast<float>(exactMath::expOf(static_cast<double>(z < -700.0f ? -700.0f : z)));
        compressedLeft[n] = left[n] * g;
        compressedRight[n] = right[n] * g;
        driveLeft[n] = static_cast<double>(compressedLeft[n]) * G + bias;
        driveRight[n] = static_cast<double>(compressedRight[n]) * G + bias;
    }
    reduction = reductionNow;

    // The saturators.
    const double tanhBias = k.tanhBias;
    const float inverseDrive = k.inverseDrive;
    for (int i = 0; i < whole; i += lanes)
    {
        Doubles yL, yR;
        if constexpr (lanes == 8)
        {
            yL = saturatorLeft.process8(loadVector<Doubles>(driveLeft + i)) - tanhBias;
            yR = saturatorRight.process8(loadVector<Doubles>(driveRight + i)) - tanhBias;
        }
        else
        {
            yL = saturatorLeft.process4(loadVector<Doubles>(driveLeft + i)) - tanhBias;
            yR = saturatorRight.process4(loadVector<Doubles>(driveRight + i)) - tanhBias;
        }
        storeVector(saturatedLeft + i, __builtin_convertvector(yL, Floats) * inverseDrive);
        storeVector(saturatedRight + i, __builtin_convertvector(yR, Floats) * inverseDrive);
    }
    for (int n = whole; n < count; ++n)
    {
        saturatedLeft[n] = static_cast<float>(saturatorLeft.process(driveLeft[n]) - tanhBias) * inverseDrive;
        saturatedRight[n] = static_cast<float>(saturatorRight.process(driveRight[n]) - tanhBias) * inverseDrive;
    }

    // DC blockers, saturation share, level match and crossfade.
    float dcL = dcLeft;
    float dcR = dcRight;
    LevelMatch powers = match;
    const float dcC = dcCoefficient;
    const float m = k.saturation;
    const float levelSpan = levelEnd - levelStart;
    const float matchSpan = match.newGain - match.oldGain;
    Floats position0; // 0, 1, 2, ...
#pragma GCC unroll 8
    for (int j = 0; j < lanes; ++j)
        position0[j] = static_cast<float>(j);
    for (int i = 0; i < whole; i += lanes)
    {
        const Floats yL = loadVector<Floats>(saturatedLeft + i);
        const Floats yR = loadVector<Floats>(saturatedRight + i);
        Floats blockedL, blockedR; // the DC blockers' states after each sample
#pragma GCC unroll 8
        for (int j = 0; j < lanes; ++j)
        {
            dcL = dcL + dcC * (yL[j] - dcL);
            dcR = dcR + dcC * (yR[j] - dcR);
            blockedL[j] = dcL;
            blockedR[j] = dcR;
        }
        const Floats compressedL = loadVector<Floats>(compressedLeft + i);
        const Floats compressedR = loadVector<Floats>(compressedRight + i);
        const Floats wetL = compressedL + ((yL - blockedL) - compressedL) * m;
        const Floats wetR = compressedR + ((yR - blockedR) - compressedR) * m;
        const Floats L = loadVector<Floats>(left + i);
        const Floats R = loadVector<Floats>(right + i);
        powers.trackLanes(L, R, wetL, wetR);
        const Floats position = position0 + static_cast<float>(n0 + i);
        const Floats matchGain = match.oldGain + matchSpan * position / static_cast<float>(N);
        const Floats weight = levelStart + levelSpan * position / static_cast<float>(N);
        storeVector(left + i, L + (wetL * matchGain - L) * weight); // crossfade(L, wet * gain, weight)
        storeVector(right + i, R + (wetR * matchGain - R) * weight);
    }
    for (int n = whole; n < count; ++n)
    {
        const float L = left[n];
        const float R = right[n];
        dcL += dcC * (saturatedLeft[n] - dcL);
        dcR += dcC * (saturatedRight[n] - dcR);
        const float wetL = compressedLeft[n] + ((saturatedLeft[n] - dcL) - compressedLeft[n]) * m;
        const float wetR = compressedRight[n] + ((saturatedRight[n] - dcR) - compressedRight[n]) * m;
        powers.track(L, R, wetL, wetR);
        const float gm = powers.gainAt(n0 + n, N);
        const float w = levelAt(levelStart, levelEnd, n0 + n, N);
        left[n] = crossfade(L, wetL * gm, w);
        right[n] = crossfade(R, wetR * gm, w);
    }
    dcLeft = dcL;
    dcRight = dcR;
    match.dryPower = powers.dryPower;
    match.wetPower = powers.wetPower;
}

} // namespace pln

#endif // PELLONAR_SQUASH_MODULE_ONCE

HWY_BEFORE_NAMESPACE();
namespace pln::HWY_NAMESPACE
{
// The call's samples in stretches.
void runSquash(SquashState& squash, float* left, float* right, int N, float levelStart, float levelEnd)
{
    for (int start = 0; start < N; start += SquashState::kStretch)
        squash.runStretchLanes<PLN_DOUBLE_LANES>(left + start, right + start, start,
                                                 std::min(SquashState::kStretch, N - start), N, levelStart, levelEnd);
}
} // namespace pln::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pln
{
HWY_EXPORT(runSquash);

void SquashState::run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
                      float levelStart, float levelEnd)
{
    if (levelsOff(levelStart, levelEnd))
    {
        if (fallAsleep())
            clearRunningState();
        return;
    }
    asleep = false;

    const double sr = sampleRate;
    const int N = count;
    kind = glideChoice(kind, static_cast<float>(std::clamp(settings.squashType, 0, 2)), N, 0.08, sr);
    const float amount = unit(settings.squashAmount);
    const float pump = unit(settings.squashPump);
    const float kaputt = unit(moment.kaputt);
    // The character and its coefficients depend on these alone; while they hold, the last call's stay.
    if (!(kind == made.kind && amount == made.amount && pump == made.pump && kaputt == made.kaputt &&
          sr == made.sampleRate))
    {
        const SquashCharacter c = squashCharacter(kind, amount, pump, kaputt);
        CallConstants& k = constants;
        k.attack = timeCoefficient(c.attackMs, 0.02f, sr);
        k.release = timeCoefficient(c.releaseMs, 5.0f, sr);
        k.longRelease = timeCoefficient(c.longReleaseMs, 5.0f, sr);
        k.threshold = c.thresholdDb;
        k.halfKnee = 0.5f * c.kneeDb;
        k.inverseTwoKnee = 1.0f / (2.0f * c.kneeDb);
        k.tubeShare = c.tubeShare;
        k.slope = c.slope;
        k.drive = std::pow(10.0, c.driveDb / 20.0);
        k.bias = c.bias;
        k.tanhBias = std::tanh(k.bias);
        k.inverseDrive = static_cast<float>(1.0 / k.drive);
        k.saturation = c.saturation;
        made = {kind, amount, pump, kaputt, sr};
    }

    match.beginCall();

    HWY_DYNAMIC_DISPATCH(runSquash)(*this, left, right, N, levelStart, levelEnd);

    display = reduction;
}

} // namespace pln
#endif
