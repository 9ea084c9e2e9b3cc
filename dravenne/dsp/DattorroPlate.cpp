// The plate's loops are built once per processor family with Google Highway, which picks the
// build the processor runs; the compiler takes each a vector of samples at a time where the
// samples are independent. The parts under the guards are built once. Every build rounds like
// plain scalar code (no fused multiply-add), so all give the same samples.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dravenne/dsp/DattorroPlate.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "DattorroPlate.h"

#include "tapedeck/FastSine.h"

#include "OnePole.h"

#include <cmath>
#include <numbers>

#ifndef DRAVENNE_DATTORRO_PLATE_ONCE
#define DRAVENNE_DATTORRO_PLATE_ONCE

namespace dvn
{

namespace
{
constexpr double referenceRate = 29761.0;
constexpr float inputDiffusion[4] = { 0.75f, 0.75f, 0.625f, 0.625f };
constexpr float decayDiffusion1 = 0.7f; // the modulated allpasses, with a negative sign
constexpr float decayDiffusion2 = 0.5f;
constexpr double referenceExcursion = 16.0;
constexpr double predelaySeconds = 0.02;
constexpr float dampingAfterPrepareHz = 8000.0f;

// Lengths at the reference rate, in the order of the buffers; the predelay holds 595.
constexpr double referenceLength[] = { 595, 142, 107, 379, 277, 672, 908, 4453, 3720, 4217, 3163, 1800, 2656 };

// Left output taps, then right.
constexpr double referenceTap[14] = { 266, 2974, 1913, 1996, 1990, 187, 1066,
                                      353, 3627, 1228, 2673, 2111, 335, 121 };
} // namespace

[[gnu::always_inline]] inline void DattorroPlate::processRun(const float* in, float* outLeft, float* outRight, int n) noexcept
{
    constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
    constexpr int maxRun = DelayBuffer::maxRun;
    constexpr Buffer modulated[2] = { leftModulated, rightModulated }, tank1[2] = { leftTank1, rightTank1 },
                     decayAllpass[2] = { leftDecay, rightDecay }, tank2[2] = { leftTank2, rightTank2 };
    OnePoleState* const damping[2] = { &leftDamping, &rightDamping };

    // The bandwidth filter, the two tank dampings and the LFO's phase are short chains from sample
    // to sample; they run in one loop so that they overlap. The dampings can go first: each reads
    // its tank delay 1 further back than the run reaches.
    float scratch[maxRun], tankScratch[2][maxRun];
    const float* const delayed = buffers[predelayLine].span(length[predelayLine], n, scratch);
    const float* const tankDelayed[2] = { buffers[tank1[0]].span(length[tank1[0]] - 1, n, tankScratch[0]),
                                          buffers[tank1[1]].span(length[tank1[1]] - 1, n, tankScratch[1]) };
    float diffused[maxRun], sine[maxRun], cosine[maxRun], damped[2][maxRun];
    float state = bandwidth.state, dampingState[2] = { damping[0]->state, damping[1]->state };
    const float dampingCoefficient[2] = { damping[0]->coefficient, damping[1]->coefficient };
    for (int i = 0; i < n; ++i)
    {
        state += (delayed[i] - state) * bandwidth.coefficient;
        diffused[i] = state;
        for (int h = 0; h < 2; ++h)
        {
            dampingState[h] += (tankDelayed[h][i] - dampingState[h]) * dampingCoefficient[h];
            damped[h][i] = dampingState[h] * decay;
        }
        sine[i] = twoPi * lfoPhase;
        lfoPhase += lfoIncrement;
        if (lfoPhase >= 1.0f)
            lfoPhase -= 1.0f;
    }
    bandwidth.state = state;
    damping[0]->state = dampingState[0];
    damping[1]->state = dampingState[1];
    buffers[predelayLine].writeRun(in, n);
    for (int d = 0; d < 4; ++d)
        allpassRun(buffers[input1 + d], length[input1 + d], inputDiffusion[d], diffused, n);

    for (int i = 0; i < n; ++i)
    {
        cosine[i] = bvx::fastCos(sine[i]);
        sine[i] = bvx::fastSin(sine[i]);
    }

    // Each half starts from the other's end of the sample before (the far end of its tank delay 2
    // one sample earlier) into its modulated allpass and tank delay 1; its damped tank delay 1
    // passes the decay allpass into tank delay 2.
    float leftScratch[maxRun], rightScratch[maxRun];
    const float* const leftEnd = buffers[leftTank2].span(length[leftTank2], n, leftScratch);
    const float* const rightEnd = buffers[rightTank2].span(length[rightTank2], n, rightScratch);
    const float* const crossEnd[2] = { rightEnd, leftEnd };
    const float* const modulation[2] = { sine, cosine };
    for (int h = 0; h < 2; ++h)
    {
        DelayBuffer& allpassLine = buffers[modulated[h]];
        const float nominal = static_cast<float>(length[modulated[h]]);
        float delay[maxRun], u[maxRun], v[maxRun], x[maxRun];
        for (int i = 0; i < n; ++i)
            delay[i] = nominal - excursion * (0.5f + 0.5f * modulation[h][i]);
        allpassLine.readMovingRun(delay, static_cast<float>(allpassLine.size - 2), n, u);
        for (int i = 0; i < n; ++i)
        {
            const float x0 = diffused[i] + decay * crossEnd[h][i];
            v[i] = x0 - decayDiffusion1 * u[i];
            x[i] = u[i] + decayDiffusion1 * v[i];
        }
        allpassLine.writeRun(v, n);
        buffers[tank1[h]].writeRun(x, n);
        allpassRun(buffers[decayAllpass[h]], length[decayAllpass[h]], decayDiffusion2, damped[h], n);
        buffers[tank2[h]].writeRun(damped[h], n);
    }

    // The output taps, after every write of each sample, summed in the same order for every sample.
    auto add = [&](float* out, Buffer b, int t, bool first, float sign) {
        const float* const tap = buffers[b].spanAfterWrite(tapOffset[t], n, scratch);
        if (first)
            std::copy(tap, tap + n, out);
        else if (sign > 0.0f)
            for (int i = 0; i < n; ++i)
                out[i] += tap[i];
        else
            for (int i = 0; i < n; ++i)
                out[i] -= tap[i];
    };
    add(outLeft, rightTank1, 0, true, 1.0f);
    add(outLeft, rightTank1, 1, false, 1.0f);
    add(outLeft, rightDecay, 2, false, -1.0f);
    add(outLeft, rightTank2, 3, false, 1.0f);
    add(outLeft, leftTank1, 4, false, -1.0f);
    add(outLeft, leftDecay, 5, false, -1.0f);
    add(outLeft, leftTank2, 6, false, -1.0f);
    add(outRight, leftTank1, 7, true, 1.0f);
    add(outRight, leftTank1, 8, false, 1.0f);
    add(outRight, leftDecay, 9, false, -1.0f);
    add(outRight, leftTank2, 10, false, 1.0f);
    add(outRight, rightTank1, 11, false, -1.0f);
    add(outRight, rightDecay, 12, false, -1.0f);
    add(outRight, rightTank2, 13, false, -1.0f);
}

struct DattorroPlateRun
{
    [[gnu::always_inline]] static inline void run(DattorroPlate& plate, const float* in, float* outLeft, float* outRight, int n) noexcept
    {
        plate.processRun(in, outLeft, outRight, n);
    }
};

} // namespace dvn

#endif // DRAVENNE_DATTORRO_PLATE_ONCE

HWY_BEFORE_NAMESPACE();
namespace dvn::HWY_NAMESPACE
{
void plateRun(DattorroPlate& plate, const float* in, float* outLeft, float* outRight, int n)
{
    DattorroPlateRun::run(plate, in, outLeft, outRight, n);
}
} // namespace dvn::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dvn
{

HWY_EXPORT(plateRun);

void DattorroPlate::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    const double scale = sampleRate / referenceRate;
    auto scaled = [scale](double samples) {
        return std::max(static_cast<std::int32_t>(std::lround(samples * scale)), 1);
    };

    for (int b = 0; b < bufferCount; ++b)
    {
        auto capacity = std::max(static_cast<std::int32_t>(std::ceil(referenceLength[b] * scale)), 0) + 4;
        if (b == leftModulated || b == rightModulated)
            capacity += static_cast<std::int32_t>(std::ceil(referenceExcursion * scale)) + 2;
        buffers[b].allocate(capacity);
        length[b] = scaled(referenceLength[b]);
    }
    length[predelayLine] = static_cast<std::int32_t>(std::lround(predelaySeconds * sampleRate));
    for (int t = 0; t < 14; ++t)
        tapOffset[t] = scaled(referenceTap[t]);

    bandwidth.coefficient = cornerCoefficient(9000.0, sampleRate);
    setDampingCoefficient(cornerCoefficient(dampingAfterPrepareHz, sampleRate));
    excursion = static_cast<float>(referenceExcursion * scale);
    lfoIncrement = static_cast<float>(1.0 / sampleRate);

    // The tank ends of the previous samples come from the far end of tank delays 2, the dampings
    // from the far end of tank delays 1, the modulated allpasses read at least their length less
    // the excursion behind, the predelay its length.
    const auto shortestModulated = static_cast<std::int32_t>(static_cast<float>(std::min(length[leftModulated], length[rightModulated])) - excursion) - 1;
    reach = std::clamp(std::min({ length[predelayLine], length[leftTank1] - 1, length[rightTank1] - 1, length[leftTank2],
                                  length[rightTank2], shortestModulated }),
                       1, DelayBuffer::maxRun);
    reset();
}

void DattorroPlate::reset() noexcept
{
    for (auto& b : buffers)
        b.clear();
    bandwidth.state = leftDamping.state = rightDamping.state = 0.0f;
    lfoPhase = 0.0f;
}

void DattorroPlate::process(const float* in, float* outLeft, float* outRight, int n) noexcept
{
    for (int start = 0; start < n; start += reach)
        HWY_DYNAMIC_DISPATCH(plateRun)(*this, in + start, outLeft + start, outRight + start, std::min(reach, n - start));
}

} // namespace dvn
#endif // HWY_ONCE
