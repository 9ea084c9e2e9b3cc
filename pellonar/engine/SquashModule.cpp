// The squash is built once per processor family (see lanes/Targets.h): this file is compiled
// again for each; the parts below the guard only once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/SquashModule.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "SquashModule.h"

#include "Law.h"
#include "Moment.h"
#include "Settings.h"
#include "lanes/FloatExpLog.h"
#include "lanes/LaneOps.h"
#include "lanes/SaturatorLanes.h"
#include "lanes/Targets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#ifndef PELLONAR_SQUASH_MODULE_ONCE
#define PELLONAR_SQUASH_MODULE_ONCE

namespace pln
{

namespace
{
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

} // namespace pln

#endif // PELLONAR_SQUASH_MODULE_ONCE

HWY_BEFORE_NAMESPACE();
namespace pln::HWY_NAMESPACE
{
// Names this build's stretch loop (SquashState::runStretchIn).
struct SquashBuild
{
};
} // namespace pln::HWY_NAMESPACE

namespace pln
{
// Up to kStretch samples of a call; n0 is the first one's index in the call of N samples. The
// stretch is worked through in passes, so that work without a sample-to-sample dependence runs a
// vector at a time and overlaps freely: the detector's static curve; the smoothed reduction (one
// step per sample), then the gain and the saturator inputs; the saturators; the DC blockers, the
// wet signal and the level match (one step per sample); the crossfade. Each vector pass ends with
// the samples left over one at a time on a one-lane descriptor, through the same arithmetic.
template <>
void SquashState::runStretchIn<HWY_NAMESPACE::SquashBuild>(float* left, float* right, int n0, int count, int N,
                                                           float levelStart, float levelEnd)
{
    namespace hn = hwy::HWY_NAMESPACE;
    using lanes::HWY_NAMESPACE::acrossDoubles;
    using lanes::HWY_NAMESPACE::adaaTanhIntegrals;
    using lanes::HWY_NAMESPACE::adaaTanhSteps;
    using lanes::HWY_NAMESPACE::clampOf;
    using lanes::HWY_NAMESPACE::floatExpOf;
    using lanes::HWY_NAMESPACE::floatLogOf;
    using lanes::HWY_NAMESPACE::maxOf;
    const CallConstants& k = constants;
    alignas(64) float curve[kStretch]; // static reduction r, dB
    alignas(64) float smoothed[kStretch];
    alignas(64) float compressedLeft[kStretch];
    alignas(64) float compressedRight[kStretch];
    alignas(64) double driveLeft[kStretch + 1]; // the saturator inputs after the previous one
    alignas(64) double driveRight[kStretch + 1];
    alignas(64) double integralLeft[kStretch + 1]; // their tanh integrals
    alignas(64) double integralRight[kStretch + 1];
    alignas(64) float saturatedLeft[kStretch]; // (AdaaTanh - tanh(bias)) / drive
    alignas(64) float saturatedRight[kStretch];
    alignas(64) float wetLeft[kStretch];
    alignas(64) float wetRight[kStretch];

    // The detector level and the static curve, a vector of floats at a time (the tail one at a
    // time through the same arithmetic).
    acrossDoubles(hn::ScalableTag<float>(), count, [&](auto d, int i) HWY_ATTR {
        const hn::Rebind<float, decltype(d)> df;
        using Floats = hn::Vec<decltype(df)>;
        const Floats peak = maxOf(hn::Abs(hn::LoadU(df, left + i)), hn::Abs(hn::LoadU(df, right + i)));
        // 20 log10 of the level, the float log times 20/ln 10.
        const Floats levelDb = floatLogOf(df, peak + hn::Set(df, 1e-9f)) * hn::Set(df, 8.68588963806503655f);
        const Floats over = levelDb - hn::Set(df, k.threshold);
        // Tube bends its slope with the level: softer below 0 dB over, harder above.
        const Floats bend = clampOf(over / hn::Set(df, 24.0f), hn::Set(df, -0.5f), hn::Set(df, 0.6f));
        const Floats s = (hn::Set(df, 1.0f) + hn::Set(df, k.tubeShare) * bend) * hn::Set(df, k.slope);
        const Floats kneeSpan = over + hn::Set(df, k.halfKnee);
        const Floats inKnee = s * kneeSpan * kneeSpan * hn::Set(df, k.inverseTwoKnee);
        const Floats curveValue = hn::IfThenElse(hn::Ge(over, hn::Set(df, k.halfKnee)), over * s, inKnee);
        hn::StoreU(hn::IfThenElseZero(hn::Gt(over, hn::Set(df, -k.halfKnee)), curveValue), df, curve + i);
    });

    // The smoothed reduction: attack toward a higher r, release (the long one from 12 dB of reduction
    // on) toward a lower.
    float reductionNow = reduction;
    const float releaseSpan = k.longRelease - k.release;
    if (releaseSpan == 0.0f)
        // One release time (FET and Tube mostly): release + 0 * clamp(...) is the release itself,
        // so the step leaves out the division that would otherwise lengthen each sample's chain.
        for (int n = 0; n < count; ++n)
        {
            const float r = curve[n];
            reductionNow += (reductionNow < r ? k.attack : k.release) * (r - reductionNow);
            smoothed[n] = reductionNow;
        }
    else
        for (int n = 0; n < count; ++n)
        {
            const float r = curve[n];
            const float releasing = k.release + releaseSpan * std::clamp(reductionNow / 12.0f, 0.0f, 1.0f);
            reductionNow += (reductionNow < r ? k.attack : releasing) * (r - reductionNow);
            smoothed[n] = reductionNow;
        }
    reduction = reductionNow;

    // Its gain exp(-0.11512925 reduction), that is 10^(-reduction/20), in float (below -87 the
    // gain is under 2e-38, nothing); the compressed signal and the saturator inputs.
    acrossDoubles(count, [&](auto d, int i) HWY_ATTR {
        const hn::Rebind<float, decltype(d)> df;
        const auto z = hn::Set(df, -0.11512925f) * hn::LoadU(df, smoothed + i);
        const auto g = floatExpOf(df, maxOf(z, hn::Set(df, -87.0f)));
        const auto compressedL = hn::LoadU(df, left + i) * g;
        const auto compressedR = hn::LoadU(df, right + i) * g;
        hn::StoreU(compressedL, df, compressedLeft + i);
        hn::StoreU(compressedR, df, compressedRight + i);
        hn::StoreU(hn::PromoteTo(d, compressedL) * hn::Set(d, k.drive) + hn::Set(d, k.bias), d, driveLeft + 1 + i);
        hn::StoreU(hn::PromoteTo(d, compressedR) * hn::Set(d, k.drive) + hn::Set(d, k.bias), d, driveRight + 1 + i);
    });

    // The saturators: the integrals of both, then the steps.
    AdaaTanh* const saturators[2] = {&saturatorLeft, &saturatorRight};
    double* const drives[2] = {driveLeft, driveRight};
    double* const integrals[2] = {integralLeft, integralRight};
    float* const saturated[2] = {saturatedLeft, saturatedRight};
    for (int c = 0; c < 2; ++c)
        adaaTanhIntegrals(*saturators[c], drives[c], integrals[c], count);
    for (int c = 0; c < 2; ++c)
    {
        float* const out = saturated[c];
        adaaTanhSteps(*saturators[c], drives[c], integrals[c], count, [&](auto d, int at, auto y) HWY_ATTR {
            const hn::Rebind<float, decltype(d)> df;
            hn::StoreU(hn::DemoteTo(df, y - hn::Set(d, k.tanhBias)) * hn::Set(df, k.inverseDrive), df, out + at - 1);
        });
    }

    // DC blockers, the saturation share of the wet signal and the level match, one step per
    // sample.
    {
        float dcL = dcLeft;
        float dcR = dcRight;
        LevelMatch powers = match; // in registers, not behind the sample pointers
        const float dcC = dcCoefficient;
        const float m = k.saturation;
        for (int n = 0; n < count; ++n)
        {
            dcL += dcC * (saturatedLeft[n] - dcL);
            dcR += dcC * (saturatedRight[n] - dcR);
            wetLeft[n] = compressedLeft[n] + ((saturatedLeft[n] - dcL) - compressedLeft[n]) * m;
            wetRight[n] = compressedRight[n] + ((saturatedRight[n] - dcR) - compressedRight[n]) * m;
            powers.track(left[n], right[n], wetLeft[n], wetRight[n]);
        }
        dcLeft = dcL;
        dcRight = dcR;
        match.dryPower = powers.dryPower;
        match.wetPower = powers.wetPower;
    }

    // Crossfade(dry, wet * gain, weight).
    const float levelSpan = levelEnd - levelStart;
    const float matchSpan = match.newGain - match.oldGain;
    acrossDoubles(count, [&](auto d, int i) HWY_ATTR {
        const hn::Rebind<float, decltype(d)> df;
        const auto position = hn::Iota(df, 0.0f) + hn::Set(df, static_cast<float>(n0 + i));
        const auto calls = hn::Set(df, static_cast<float>(N));
        const auto matchGain = hn::Set(df, match.oldGain) + hn::Set(df, matchSpan) * position / calls;
        const auto weight = hn::Set(df, levelStart) + hn::Set(df, levelSpan) * position / calls;
        const auto L = hn::LoadU(df, left + i);
        const auto R = hn::LoadU(df, right + i);
        hn::StoreU(L + (hn::LoadU(df, wetLeft + i) * matchGain - L) * weight, df, left + i);
        hn::StoreU(R + (hn::LoadU(df, wetRight + i) * matchGain - R) * weight, df, right + i);
    });
}
} // namespace pln

namespace pln::HWY_NAMESPACE
{
// The call's samples in stretches.
void runSquash(SquashState& squash, float* left, float* right, int N, float levelStart, float levelEnd)
{
    for (int start = 0; start < N; start += SquashState::kStretch)
        squash.runStretchIn<SquashBuild>(left + start, right + start, start, std::min(SquashState::kStretch, N - start), N,
                                         levelStart, levelEnd);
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
        const bool fresh = !(sr == made.sampleRate); // also before the first call
        if (fresh || !(c.attackMs == made.attackMs))
            k.attack = timeCoefficient(c.attackMs, 0.02f, sr);
        if (fresh || !(c.releaseMs == made.releaseMs))
            k.release = timeCoefficient(c.releaseMs, 5.0f, sr);
        if (fresh || !(c.longReleaseMs == made.longReleaseMs))
            k.longRelease = timeCoefficient(c.longReleaseMs, 5.0f, sr);
        k.threshold = c.thresholdDb;
        k.halfKnee = 0.5f * c.kneeDb;
        k.inverseTwoKnee = 1.0f / (2.0f * c.kneeDb);
        k.tubeShare = c.tubeShare;
        k.slope = c.slope;
        if (fresh || !(c.driveDb == made.driveDb))
        {
            // 10^(dB/20) as exp of a product: a third of pow's cost, within a few units in the
            // last double place of it (the drive moves every call while the kaputt amount does).
            k.drive = std::exp(c.driveDb * (std::numbers::ln10 / 20.0));
            k.inverseDrive = static_cast<float>(1.0 / k.drive);
        }
        if (fresh || !(c.bias == made.bias))
        {
            k.bias = c.bias;
            k.tanhBias = std::tanh(k.bias);
        }
        k.saturation = c.saturation;
        made = {kind, amount, pump, kaputt, sr, c.attackMs, c.releaseMs, c.longReleaseMs, c.driveDb, c.bias};
    }

    match.beginCall();

    HWY_DYNAMIC_DISPATCH(runSquash)(*this, left, right, N, levelStart, levelEnd);

    display = reduction;
}

} // namespace pln
#endif
