#include "SquashModule.h"

#include "Law.h"
#include "Moment.h"
#include "Settings.h"

#include "common/CpuClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Four double lanes (Double4) are used only inside the sample loops and never passed to a call, so
// the warning that their calling convention depends on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace pln
{

namespace
{
using Float4 = float __attribute__((vector_size(16)));
using Double2 = exactMath::Double2;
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

inline Float4 absFloat4(Float4 x)
{
    using Int4 = int __attribute__((vector_size(16)));
    return reinterpret_cast<Float4>(reinterpret_cast<Int4>(x) & 0x7fffffff);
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

CSKL_CPU_CLONES void SquashState::run(const Settings& settings, float* left, float* right, int count,
                                      const Moment& moment, float levelStart, float levelEnd)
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
    const SquashCharacter c = squashCharacter(kind, unit(settings.squashAmount), unit(settings.squashPump),
                                              unit(moment.kaputt));

    CallConstants k;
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
    k.levelStart = levelStart;
    k.levelEnd = levelEnd;

    match.beginCall();

    for (int start = 0; start < N; start += kStretch)
        runStretch(k, left + start, right + start, start, std::min(kStretch, N - start), N);

    display = reduction;
}

// Up to kStretch samples of a call; n0 is the first one's index in the call of N samples. The work
// that does not depend on earlier samples runs in lanes (the detector's static curve, the gain,
// the saturators, the ramps); what runs from sample to sample (the smoothed reduction, the DC
// blockers and the level match) stays in order.
CSKL_CPU_CLONES void SquashState::runStretch(const CallConstants& k, float* left, float* right, int n0, int count,
                                             int N)
{
    alignas(32) float inLeft[kStretch];
    alignas(32) float inRight[kStretch];
    alignas(32) float curve[kStretch]; // static reduction r, dB
    const int groups = (count + 3) / 4;
    for (int n = 0; n < groups * 4; ++n)
    {
        inLeft[n] = n < count ? left[n] : 0.0f;
        inRight[n] = n < count ? right[n] : 0.0f;
    }

    // The detector level and the static curve, four samples at a time.
    constexpr double kInverseLn10 = 0.43429448190325182765;
    for (int i = 0; i < groups * 4; i += 4)
    {
        const Float4 l = loadFloat4(inLeft + i);
        const Float4 r = loadFloat4(inRight + i);
        const Float4 al = absFloat4(l);
        const Float4 ar = absFloat4(r);
        const Float4 peak = al < ar ? ar : al; // std::max(al, ar)
        const Double4 level = __builtin_convertvector(peak + 1e-9f, Double4);
        // 20 log10 as the float log10 times 20: log10 in double, rounded once to float.
        const Float4 levelDb = 20.0f * __builtin_convertvector(exactMath::logOf(level) * kInverseLn10, Float4);
        const Float4 over = levelDb - k.threshold;
        // Tube bends its slope with the level: softer below 0 dB over, harder above.
        const Float4 q = over / 24.0f;
        const Float4 bend = q < -0.5f ? splatFloat4(-0.5f) : (0.6f < q ? splatFloat4(0.6f) : q);
        const Float4 s = (1.0f + k.tubeShare * bend) * k.slope;
        const Float4 inKnee = s * (over + k.halfKnee) * (over + k.halfKnee) * k.inverseTwoKnee;
        const Float4 curveValue = over >= k.halfKnee ? over * s : inKnee;
        storeFloat4(curve + i, over > -k.halfKnee ? curveValue : Float4{});
    }

    float reductionNow = reduction;
    float dcL = dcLeft;
    float dcR = dcRight;
    LevelMatch powers = match;
    AdaaTanh saturatorL = saturatorLeft;
    AdaaTanh saturatorR = saturatorRight;
    const float releaseSpan = k.longRelease - k.release;
    const float levelSpan = k.levelEnd - k.levelStart;
    const float matchSpan = match.newGain - match.oldGain;
    const double G = k.drive;
    const double bias = k.bias;
    const double tanhBias = k.tanhBias;

    // One step of the smoothed reduction: attack toward a higher r, release (the long one from 12 dB
    // of reduction on) toward a lower.
    const auto smooth = [&](float r) {
        const float releasing = k.release + releaseSpan * std::clamp(reductionNow / 12.0f, 0.0f, 1.0f);
        reductionNow += (reductionNow < r ? k.attack : releasing) * (r - reductionNow);
        return reductionNow;
    };
    // From the saturated sample on: DC blocker, saturation share, level match and crossfade.
    const auto finish = [&](int n, float L, float R, float compressedL, float compressedR, float yL, float yR,
                            float matchGain, float weight) {
        dcL += dcCoefficient * (yL - dcL);
        dcR += dcCoefficient * (yR - dcR);
        const float wetL = compressedL + ((yL - dcL) - compressedL) * k.saturation;
        const float wetR = compressedR + ((yR - dcR) - compressedR) * k.saturation;
        powers.track(L, R, wetL, wetR);
        left[n] = crossfade(L, wetL * matchGain, weight);
        right[n] = crossfade(R, wetR * matchGain, weight);
    };

    // Four samples at a time: the reduction steps one by one, then the gain (exp(-0.11512925 r), that
    // is 10^(-r/20), in double and rounded once to float), the saturators and the ramps in lanes.
    // The next group's reduction steps do not wait for this group's lane work.
    const int whole = count & ~3;
    for (int i = 0; i < whole; i += 4)
    {
        alignas(16) float reductions[4];
        for (int j = 0; j < 4; ++j)
            reductions[j] = smooth(curve[i + j]);
        const Float4 z = -0.11512925f * loadFloat4(reductions);
        const Float4 g = __builtin_convertvector(
            exactMath::expOf(__builtin_convertvector(z < -700.0f ? splatFloat4(-700.0f) : z, Double4)), Float4);
        const Float4 L = loadFloat4(inLeft + i);
        const Float4 R = loadFloat4(inRight + i);
        const Float4 compressedL = L * g;
        const Float4 compressedR = R * g;
        const Double4 xL = __builtin_convertvector(compressedL, Double4) * G + bias;
        const Double4 xR = __builtin_convertvector(compressedR, Double4) * G + bias;
        const Float4 yL = __builtin_convertvector(saturatorL.process4(xL) - tanhBias, Float4) * k.inverseDrive;
        const Float4 yR = __builtin_convertvector(saturatorR.process4(xR) - tanhBias, Float4) * k.inverseDrive;
        const Float4 position = Float4{0.0f, 1.0f, 2.0f, 3.0f} + static_cast<float>(n0 + i);
        const Float4 matchGain = match.oldGain + matchSpan * position / static_cast<float>(N);
        const Float4 weight = k.levelStart + levelSpan * position / static_cast<float>(N);
        for (int j = 0; j < 4; ++j)
            finish(i + j, L[j], R[j], compressedL[j], compressedR[j], yL[j], yR[j], matchGain[j], weight[j]);
    }
    // The last few samples one by one, with the same arithmetic.
    for (int n = whole; n < count; ++n)
    {
        const float z = -0.11512925f * smooth(curve[n]);
        const auto g = static_cast<float>(exactMath::expOf(static_cast<double>(z < -700.0f ? -700.0f : z)));
        const float L = inLeft[n];
        const float R = inRight[n];
        const float compressedL = L * g;
        const float compressedR = R * g;
        const float yL = static_cast<float>(saturatorL.process(static_cast<double>(compressedL) * G + bias) - tanhBias) *
                         k.inverseDrive;
        const float yR = static_cast<float>(saturatorR.process(static_cast<double>(compressedR) * G + bias) - tanhBias) *
                         k.inverseDrive;
        finish(n, L, R, compressedL, compressedR, yL, yR, powers.gainAt(n0 + n, N),
               levelAt(k.levelStart, k.levelEnd, n0 + n, N));
    }

    reduction = reductionNow;
    saturatorLeft = saturatorL;
    saturatorRight = saturatorR;
    dcLeft = dcL;
    dcRight = dcR;
    match.dryPower = powers.dryPower;
    match.wetPower = powers.wetPower;
}

} // namespace pln
