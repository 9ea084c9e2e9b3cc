// The compressor's logarithms and powers of ten run in vector lanes, built once per processor
// family by Google Highway (this file is compiled again for each; the parts under the guard only
// once); the envelope, which feeds back on itself, runs sample by sample.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dravenne/dsp/Compressor.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include "Compressor.h"

#include "OnePole.h"

#include <algorithm>
#include <cmath>
#include <numbers>

HWY_BEFORE_NAMESPACE();
namespace dvn::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// 20 log10 (x + 1e-9) of each of n values, in place; the row reaches whole vectors past n.
void toDecibels(float* values, int n)
{
    const hn::ScalableTag<float> d;
    const auto lanes = static_cast<int>(hn::Lanes(d));
    const auto twenty = hn::Set(d, 20.0f), tiny = hn::Set(d, 1e-9f);
    for (int i = 0; i < n; i += lanes)
        hn::Store(hn::Mul(twenty, hn::Log10(d, hn::Add(hn::Load(d, values + i), tiny))), d, values + i);
}

// 10^x of each of n values, in place; the row reaches whole vectors past n.
void powersOfTen(float* values, int n)
{
    const hn::ScalableTag<float> d;
    const auto lanes = static_cast<int>(hn::Lanes(d));
    const auto ln10 = hn::Set(d, std::numbers::ln10_v<float>);
    for (int i = 0; i < n; i += lanes)
        hn::Store(hn::Exp(d, hn::Mul(hn::Load(d, values + i), ln10)), d, values + i);
}
} // namespace dvn::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dvn
{

HWY_EXPORT(toDecibels);
HWY_EXPORT(powersOfTen);

void Compressor::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    amount.prepare(sampleRate, 0.0f);
    mix.prepare(sampleRate, 1.0f);
    attack10ms = timeConstantCoefficient(0.01, sampleRate);
    attack2ms = timeConstantCoefficient(0.002, sampleRate);
    attack = attack10ms;
    lastAmount = -1.0f; // the attack depends on the rate
    programmeCoefficient = timeConstantCoefficient(2.0, sampleRate);
    slowCoefficient = timeConstantCoefficient(0.6, sampleRate);
    detectorCoefficient = timeConstantCoefficient(0.05, sampleRate);
    sidechain.setHighPass(sampleRate, 100.0, 1.414);
    dcCoefficient = cornerCoefficient(8.0, sampleRate);
    clear();
}

void Compressor::clear() noexcept
{
    sidechain.clear();
    dcState[0] = dcState[1] = 0.0f;
    envelope = programme = slowEnvelope = detector = 0.0f;
    gainReductionDb = 0.0f;
    releaseAnchor.countdown = 0;
}

void Compressor::derive(float j) noexcept
{
    const float n = 1.0f - (1.0f - j) * (1.0f - j);
    const float m = std::pow(std::clamp((j - 0.35f) / 0.65f, 0.0f, 1.0f), 0.85f);
    attack = attack10ms + (attack2ms - attack10ms) * m;
    knee = 12.0f - 8.0f * m;
    releaseScale = 1.0f - 0.85f * m;
    threshold = -10.0f - 16.0f * n - 8.0f * m;
    ratio = 1.6f + 2.6f * n + 6.0f * m;
    even = 0.2f * m + 0.15f * n;
    floorDb = -14.0f - 8.0f * m;
    makeUpFactor = 1.0f + 0.3f * m;
    slopeAbove = 1.0f / ratio - 1.0f;
}

float Compressor::gainChangeDb(float over) const noexcept
{
    // Below the knee, in it, above it: all three at hand and one chosen without a branch, as a
    // level near the threshold crosses the knee's edges at random.
    const float k = slopeAbove;
    const float half = knee * 0.5f;
    const float inKnee = k * (over + half) * (over + half) / (2.0f * knee);
    const float above = k * over;
    const float g = over <= -half ? 0.0f : (over < half ? inKnee : above);
    return std::max(g, floorDb);
}

float Compressor::staticGainDb(float level) const noexcept
{
    return gainChangeDb(20.0f * std::log10(level + 1e-9f) - threshold);
}

void Compressor::process(float* left, float* right, int numSamples) noexcept
{
    if (amount.restsAt(0.0f))
    {
        if (envelope != 0.0f)
            clear();
        gainReductionDb = 0.0f;
        mix.advance(numSamples);
        return;
    }

    float deepest = 0.0f;
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int n = std::min(stretch, numSamples - start);
        processStretch(left + start, right != nullptr ? right + start : nullptr, n);
        deepest = std::min(deepest, stretchDeepest);
    }
    gainReductionDb = deepest;
}

void Compressor::processStretch(float* left, float* right, int n) noexcept
{
    // The running values live in locals through the loops: the compiler cannot tell the rows and
    // the samples from the members, and would store and reload each at every sample.
    float* levelDb = rows.levelDb;
    float* detectorDb = rows.detectorDb;
    float* gain = rows.gain;

    // The sidechain's level and the detector follow the input alone; their decibels in vector lanes.
    Biquad filter = sidechain;
    float det = detector;
    const float detectorStep = detectorCoefficient;
    for (int i = 0; i < n; ++i)
    {
        const float sc = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
        const float level = std::abs(filter.process(sc));
        det += (level - det) * detectorStep;
        levelDb[i] = level;
        detectorDb[i] = det;
    }
    sidechain = filter;
    detector = det;
    HWY_DYNAMIC_DISPATCH(toDecibels)(levelDb, n);
    HWY_DYNAMIC_DISPATCH(toDecibels)(detectorDb, n);

    // The envelope, its programme level and the make-up's slow envelope, sample by sample.
    const float rate = static_cast<float>(sampleRate);
    float e = envelope, p = programme, slow = slowEnvelope;
    float deepest = 0.0f;
    // The release coefficient 1 - exp(-1 / (rate tau)) with tau = (1.4 p^2 + 0.08) releaseScale
    // follows the programme level p, which moves by at most 16 / (rate * 2 s) in 16 samples. It is
    // taken exactly at every 16th sample (counted across calls, so that any split of the audio
    // gives the same samples) and whenever the curve changes, and along its tangent in p in
    // between: an error below 1e-5 of the coefficient, where the exact form per sample would hold
    // back the whole loop (the envelope waits on the release, the programme on the envelope and
    // the release on the programme).
    // Between anchors the programme level of this sample is that of the sample before moved
    // toward the envelope's target: the release is taken from those two, so that the envelope's
    // chain from sample to sample passes one product and one sum for the release.
    float anchorP = releaseAnchor.p, anchorRelease = releaseAnchor.release, releaseSlope = releaseAnchor.slope;
    float previousP = releaseAnchor.previousP, target = releaseAnchor.target;
    int anchorCountdown = releaseAnchor.countdown;
    const float pc = programmeCoefficient;
    auto anchorAt = [&](float q) {
        const float tau = (1.4f * q * q + 0.08f) * releaseScale;
        // 1 - exp(-x) by its series: x stays below 0.01 at every rate the plug-in runs at (tau is
        // at least 12 ms), where the terms dropped lie below 1e-12 of it; the library's exp would
        // cost more and round 1 - exp(-x) far more coarsely.
        const float x = 1.0f / (rate * tau);
        anchorP = q;
        anchorRelease = x * (1.0f - x * (0.5f - x * (1.0f / 6.0f - x * (1.0f / 24.0f))));
        // d/dq (1 - exp(-x)) = exp(-x) dx/dq, with dx/dq = -x (2.8 q releaseScale) / tau.
        const float fall = 1.0f - x * (1.0f - x * 0.5f);
        releaseSlope = -fall * x * (2.8f * q * releaseScale) / tau;
    };
    for (int i = 0; i < n; ++i)
    {
        const float j = amount.next();
        const bool derived = j != lastAmount;
        if (derived)
        {
            lastAmount = j;
            derive(j);
        }
        const bool anchoring = derived || anchorCountdown <= 0;
        if (anchoring)
        {
            anchorAt(p);
            anchorCountdown = 16;
        }
        --anchorCountdown;
        const float slopeToTarget = releaseSlope * pc;
        const float held = anchorRelease + releaseSlope * (previousP - anchorP) - slopeToTarget * previousP;

        // Attack when more reduction is wanted, else a release that slows with the programme's
        // density. Both coefficients are at hand and one is chosen without a branch: which one
        // changes from sample to sample in a way the processor cannot predict.
        const float g = gainChangeDb(levelDb[i] - threshold);
        const float release = anchoring ? anchorRelease : held + slopeToTarget * target;
        e += (g - e) * (e > g ? attack : release);

        previousP = p;
        target = std::min(e * (-1.0f / 6.0f), 1.0f);
        p += (target - p) * pc;

        // The make-up holds in quiet passages.
        if (detectorDb[i] > threshold - 20.0f)
            slow += (e - slow) * slowCoefficient;

        const float makeUp = std::min(-slow * makeUpFactor, 18.0f);
        gain[i] = (makeUp + e) / 20.0f;
        evens[i] = even;
        deepest = std::min(deepest, e);
    }
    releaseAnchor = { anchorP, anchorRelease, releaseSlope, previousP, target, anchorCountdown };
    envelope = e;
    programme = p;
    slowEnvelope = slow;
    stretchDeepest = deepest;
    HWY_DYNAMIC_DISPATCH(powersOfTen)(gain, n);

    // Gain, a touch of even harmonics without their DC, and the mix; both channels side by side.
    float* channels[2] = { left, right };
    const int numChannels = right != nullptr ? 2 : 1;
    float dc[2] = { dcState[0], dcState[1] };
    const float dcStep = dcCoefficient;
    for (int i = 0; i < n; ++i)
    {
        const float m = mix.next();
        const bool fullyWet = mix.idle() && m == 1.0f;
        for (int c = 0; c < numChannels; ++c)
        {
            const float x = channels[c][i];
            const float y = x * gain[i];
            const float h = evens[i] * y * y;
            dc[c] += (h - dc[c]) * dcStep;
            const float wet = y + h - dc[c];
            channels[c][i] = fullyWet ? wet : x + m * (wet - x);
        }
    }
    dcState[0] = dc[0];
    dcState[1] = dc[1];
}

} // namespace dvn
#endif // HWY_ONCE
