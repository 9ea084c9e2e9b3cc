// The space's loops are built once per processor family with Google Highway, which picks the
// build the processor runs; the compiler takes each a vector of samples at a time where the
// samples are independent. The parts under the guards are built once. Every build rounds like
// plain scalar code (no fused multiply-add), so all give the same samples.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this file again by this path for the other targets, so the path must
// change if the file moves.
#define HWY_TARGET_INCLUDE "dravenne/dsp/Space.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "Space.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#ifndef DRAVENNE_SPACE_ONCE
#define DRAVENNE_SPACE_ONCE

namespace dvn
{


namespace
{
// Times are in milliseconds at scale 1. kTapL is the share sent left, the rest going right; the
// shares alternate sides (0.90, then 0.15) to spread the reflections.
constexpr int tapCount = 12;
constexpr float kTapMs[tapCount] = { 7.1f, 11.3f, 16.9f, 19.7f, 25.3f, 31.1f, 37.9f, 43.3f, 52.1f, 61.7f, 70.3f, 81.9f };
constexpr float kTapGain[tapCount] = { 0.85f, 0.80f, 0.72f, 0.68f, 0.60f, 0.55f, 0.48f, 0.44f, 0.38f, 0.32f, 0.28f, 0.24f };
constexpr float kTapL[tapCount] = { 0.90f, 0.15f, 0.70f, 0.30f, 0.85f, 0.10f, 0.60f, 0.40f, 0.95f, 0.05f, 0.75f, 0.25f };

// Flat at both ends, so a setting meets an anchor without a kink. The callers clamp to 0..1 first;
// 0.25 gives 0.15625, 0.5 gives 0.5.
double smoothstep(double o) noexcept
{
    return o * o * (3.0 - 2.0 * o);
}

// Linear between the table points (xs, ys): the first segment whose upper point reaches x; `beyond`
// past the last point.
template <std::size_t N>
double interpolate(const float (&xs)[N], const float (&ys)[N], double x, double beyond) noexcept
{
    // The xs must rise strictly, or the division could be by zero. The level table at 0.1 uses the
    // segment 0.08..0.15: -13.5 + 0.02 / 0.07 x 1.5, about -13.07 dB.
    for (std::size_t k = 1; k < N; ++k)
        if (static_cast<double>(xs[k]) >= x)
        {
            const double x0 = xs[k - 1], x1 = xs[k], y0 = ys[k - 1], y1 = ys[k];
            return y0 + (x - x0) / (x1 - x0) * (y1 - y0);
        }
    return beyond;
}
} // namespace

Space::shape::Row Space::shape::anchors(float amount) noexcept
{
    // Outside the anchors the end row is returned as it stands, so its position is the anchor's
    // (0.12 or 0.66) and not the amount.
    if (amount <= an[0].position)
        return an[0];
    if (amount >= an[2].position)
        return an[2];
    const Row& lower = amount < an[1].position ? an[0] : an[1];
    const Row& upper = amount < an[1].position ? an[1] : an[2];
    const double o = std::clamp((static_cast<double>(amount) - lower.position) / (static_cast<double>(upper.position) - lower.position), 0.0, 1.0);
    // The columns all move by the same smoothed share. At 0.19, a quarter of the way from 0.12 to
    // 0.40, s is 0.15625 and the predelay 4 + 0.15625 x 6 = 4.94 ms.
    const double s = smoothstep(o);
    auto mix = [s](float a, float b) { return static_cast<float>(a + s * (static_cast<double>(b) - a)); };
    return { amount,
             mix(lower.predelayMs, upper.predelayMs),
             mix(lower.reflectionLevel, upper.reflectionLevel),
             mix(lower.reflectionTimeScale, upper.reflectionTimeScale),
             mix(lower.networkSize, upper.networkSize),
             mix(lower.decaySeconds, upper.decaySeconds),
             mix(lower.networkDampingHz, upper.networkDampingHz),
             mix(lower.inputHighPassHz, upper.inputHighPassHz),
             mix(lower.modulationFactor, upper.modulationFactor) };
}

void Space::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    // The longest read is the last tap at full scale behind the largest predelay, 81.9 + 24 =
    // 105.9 ms, which fits the 140 ms held here. Larger values in the tap or anchor tables may
    // need a longer buffer.
    reflections.allocate(std::max(static_cast<std::int32_t>(std::ceil(0.14 * sampleRate)) + 8, 4));
    network.prepare(sampleRate);
    plate.prepare(sampleRate);
    ramp.prepare(sampleRate, 0.0f);
    inputLowPass.coefficient = cornerCoefficient(10000.0, sampleRate);
    reflectionLowPass[0].coefficient = reflectionLowPass[1].coefficient = cornerCoefficient(9000.0, sampleRate);
    // Differs from the 0 applied below, so that call cannot return early and the settings are
    // computed for the new sample rate. The early return also comes before `snap` is looked at.
    lastAmount = -1.0f;
    reset();
    apply(0.0f, true);
}

// Silences the stored sound only: the ramp, the gains and the gliding read positions stay, so the
// same setting carries on without its old tail.
void Space::reset() noexcept
{
    reflections.clear();
    network.reset();
    plate.reset();
    inputHighPass.clear();
    inputLowPass.state = reflectionLowPass[0].state = reflectionLowPass[1].state = 0.0f;
}

void Space::apply(float amount, bool snap) noexcept
{
    if (amount == lastAmount)
        return;
    lastAmount = amount;

    const double x = amount;
    const shape::Row row = shape::anchors(amount);
    const double handOver = smoothstep(std::clamp((x - 0.74) / 0.14, 0.0, 1.0));
    const double plateGrowth = std::clamp((x - 0.8) / 0.2, 0.0, 1.0);

    const double highPassHz = row.inputHighPassHz + handOver * (180.0 - row.inputHighPassHz);
    inputHighPass.setHighPass(sampleRate, highPassHz, 1.414);

    network.sizeTarget = row.networkSize;
    network.decaySeconds = std::max(row.decaySeconds, 0.1f);
    network.setDampingCoefficient(cornerCoefficient(std::min(0.49 * sampleRate, static_cast<double>(row.networkDampingHz)), sampleRate));
    network.modulationDepth = static_cast<float>(sampleRate * 0.00035) * row.modulationFactor;

    plate.decay = static_cast<float>(0.62 + 0.1 * plateGrowth);
    plate.setDampingCoefficient(cornerCoefficient(std::min(0.49 * sampleRate, 7000.0 + 2000.0 * plateGrowth), sampleRate));

    // The predelay is in samples, at least one; the time scale is in samples per millisecond. At
    // 48 kHz the first anchor gives 192 and 18.24, which puts the 7.1 ms tap about 129.5 samples
    // behind the predelay.
    predelayTarget = static_cast<float>(std::max(row.predelayMs * 0.001 * sampleRate, 1.0));
    timeScaleTarget = static_cast<float>(sampleRate * 0.001 * row.reflectionTimeScale);
    if (snap)
    {
        predelay = predelayTarget;
        timeScale = timeScaleTarget;
        // The coefficient is set only here and starts at 0, so without a first snap both glides
        // would stand still.
        glideCoefficient = timeConstantCoefficient(0.1, sampleRate);
    }

    const double levelDb = interpolate(shape::ls, shape::ld, x, -0.275);
    // The level table starts at -40 dB, which is not silence; the factor below 0.01 takes g, and
    // with it all three gains, to exactly 0 at amount 0.
    const double g = std::min(x / 0.01, 1.0) * std::pow(10.0, levelDb / 20.0);
    const double roomTrimDb = interpolate(shape::cs, shape::cf, x, 1.5);
    const double reflectionTrimDb = interpolate(shape::cs, shape::ce, x, 0.5);

    const double halfPi = 0.5 * std::numbers::pi;
    // Room and plate cross over as cosine and sine, whose squares add up to one: at 0.81 both are
    // 0.707, which avoids the dip in power of a linear fade. The room is divided by the root of
    // its decay time, since a longer tail gathers more energy.
    fdnGain = static_cast<float>(std::cos(halfPi * handOver) * std::pow(10.0, roomTrimDb / 20.0) * g / std::sqrt(static_cast<double>(row.decaySeconds)));
    dattorroGain = static_cast<float>(std::sin(halfPi * handOver) * 0.45 * g);
    earlyGain = static_cast<float>((1.0 - handOver) * row.reflectionLevel * std::pow(10.0, reflectionTrimDb / 20.0) * g);
}

// Forced inline so that the loop is compiled inside each target's spaceRun with that target's
// instructions; an ordinary call would lead to one shared build.
[[gnu::always_inline]] inline void Space::processChunks(const float* send, float* returnLeft, float* returnRight, int numSamples) noexcept
{
    static_assert(chunk <= DelayBuffer::maxRun);
    const float farthest = static_cast<float>(reflections.size - 2);

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min(chunk, numSamples - start);
        // The ramp moves by whole chunks, and the filter settings and gains hold within one: at 48
        // kHz the 50 ms glide takes about 75 steps of 32 samples.
        ramp.advance(n);
        apply(ramp.current, false);

        // A glide whose step no longer moves it (at or within rounding of its target) stays where it
        // is; when both have come to rest the read positions hold for the whole chunk. Otherwise
        // each sample takes its own step.
        const float predelayNext = predelay + (predelayTarget - predelay) * glideCoefficient;
        const float timeScaleNext = timeScale + (timeScaleTarget - timeScale) * glideCoefficient;
        const bool still = predelayNext == predelay && timeScaleNext == timeScale;
        float pre[chunk], scale[chunk];
        for (int i = 0; i < n; ++i)
        {
            if (!still)
            {
                predelay += (predelayTarget - predelay) * glideCoefficient;
                timeScale += (timeScaleTarget - timeScale) * glideCoefficient;
            }
            pre[i] = predelay;
            scale[i] = timeScale;
        }

        // The predelay is the shortest read. When it reaches behind the whole chunk, the reads come
        // first, a run of samples per tap, and the input filters run in one loop with the
        // reflections' filters, so that the chains from sample to sample overlap.
        const bool readsFirst = RingTap::at(*std::min_element(pre, pre + n), farthest).whole > n;
        float left[chunk] = {}, right[chunk] = {};
        auto addTap = [&](int k, float* t) {
            for (int i = 0; i < n; ++i)
            {
                t[i] *= kTapGain[k];
                left[i] += kTapL[k] * t[i];
                right[i] += (1.0f - kTapL[k]) * t[i];
            }
        };
        // A 4 ms predelay is 192 samples at 48 kHz, far behind a chunk of 32, so no read needs a
        // sample of this chunk. At 6 kHz it is only 24, and the other branch must run.
        if (readsFirst)
        {
            float t[chunk];
            if (still)
            {
                reflections.readRunAhead(RingTap::at(predelay, farthest), n, plateIn);
                for (int k = 0; k < tapCount; ++k)
                {
                    reflections.readRunAhead(RingTap::at(kTapMs[k] * timeScale + predelay, farthest), n, t);
                    addTap(k, t);
                }
            }
            else
            {
                // Read as each sample's write has just been made: one position further on.
                reflections.readMovingRun(pre, farthest, n, plateIn, 1);
                for (int k = 0; k < tapCount; ++k)
                {
                    float delay[chunk];
                    for (int i = 0; i < n; ++i)
                        delay[i] = kTapMs[k] * scale[i] + pre[i];
                    reflections.readMovingRun(delay, farthest, n, t, 1);
                    addTap(k, t);
                }
            }
            float x[chunk];
            for (int i = 0; i < n; ++i)
            {
                x[i] = inputLowPass.process(inputHighPass.process(send[start + i]));
                reflectionsLeft[i] = reflectionLowPass[0].process(left[i]);
                reflectionsRight[i] = reflectionLowPass[1].process(right[i]);
            }
            // Stored only after the last tap has been read, because the reads above count back
            // from the write position before this chunk.
            reflections.writeRun(x, n);
        }
        else
        {
            // Short predelays (low rates): each sample is written and then read at its positions.
            const float* const __restrict line = reflections.data.data();
            const std::int32_t mask = reflections.mask;
            for (int i = 0; i < n; ++i)
            {
                reflections.write(inputLowPass.process(inputHighPass.process(send[start + i])));
                const std::int32_t write = reflections.writeIndex;
                float reads[tapCount];
                for (int k = 0; k < tapCount; ++k)
                    reads[k] = readRing(line, mask, write, kTapMs[k] * scale[i] + pre[i], farthest);
                plateIn[i] = readRing(line, mask, write, pre[i], farthest);
                for (int k = 0; k < tapCount; ++k)
                {
                    const float t = reads[k] * kTapGain[k];
                    left[i] += kTapL[k] * t;
                    right[i] += (1.0f - kTapL[k]) * t;
                }
                reflectionsLeft[i] = reflectionLowPass[0].process(left[i]);
                reflectionsRight[i] = reflectionLowPass[1].process(right[i]);
            }
        }
        // The room hears the predelayed send and a quarter of the two reflection channels' sum,
        // taken before earlyGain, so the reflections feed it whatever their own level in the
        // return.
        for (int i = 0; i < n; ++i)
            networkIn[i] = plateIn[i] + 0.25f * (reflectionsLeft[i] + reflectionsRight[i]);

        // Both run at every amount, even at zero gain, so that their tails are already filled when
        // the hand-over brings them in.
        network.process(networkIn, networkLeft, networkRight, n);
        plate.process(plateIn, plateLeft, plateRight, n);

        for (int i = 0; i < n; ++i)
        {
            returnLeft[start + i] = networkLeft[i] * fdnGain + plateLeft[i] * dattorroGain + reflectionsLeft[i] * earlyGain;
            returnRight[start + i] = networkRight[i] * fdnGain + plateRight[i] * dattorroGain + reflectionsRight[i] * earlyGain;
        }
    }
}

struct SpaceRun
{
    [[gnu::always_inline]] static inline void run(Space& space, const float* send, float* returnLeft, float* returnRight, int n) noexcept
    {
        space.processChunks(send, returnLeft, returnRight, n);
    }
};

} // namespace dvn

#endif // DRAVENNE_SPACE_ONCE

HWY_BEFORE_NAMESPACE();
namespace dvn::HWY_NAMESPACE
{
void spaceRun(Space& space, const float* send, float* returnLeft, float* returnRight, int n)
{
    SpaceRun::run(space, send, returnLeft, returnRight, n);
}
} // namespace dvn::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dvn
{

// Builds the table of compiled versions that process picks from; it belongs in the HWY_ONCE part,
// which is reached after the other targets, and must name the function above.
HWY_EXPORT(spaceRun);

void Space::process(const float* send, float* returnLeft, float* returnRight, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH(spaceRun)(*this, send, returnLeft, returnRight, numSamples);
}

} // namespace dvn
#endif // HWY_ONCE
