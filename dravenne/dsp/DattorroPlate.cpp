#include "DattorroPlate.h"

#include "tapedeck/FastSine.h"

#include "OnePole.h"

#include <cmath>
#include <numbers>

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
    reset();
}

void DattorroPlate::reset() noexcept
{
    for (auto& b : buffers)
        b.clear();
    bandwidth.state = leftDamping.state = rightDamping.state = 0.0f;
    leftEnd = rightEnd = 0.0f;
    lfoPhase = 0.0f;
}

float DattorroPlate::allpass(DelayBuffer& b, std::int32_t delay, float x, float g) noexcept
{
    const float u = b.behind(delay);
    const float v = x + g * u;
    b.write(v);
    return u - g * v;
}

void DattorroPlate::process(const float* in, float* outLeft, float* outRight, int n) noexcept
{
    constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
    auto tap = [this](Buffer b, int t) { return buffers[b].behind(tapOffset[t]); };

    for (int i = 0; i < n; ++i)
    {
        const float delayed = buffers[predelayLine].behind(length[predelayLine]);
        buffers[predelayLine].write(in[i]);
        bandwidth.state += (delayed - bandwidth.state) * bandwidth.coefficient;

        float diffused = bandwidth.state;
        for (int d = 0; d < 4; ++d)
            diffused = allpass(buffers[input1 + d], length[input1 + d], diffused, inputDiffusion[d]);

        const float sine = bvx::fastSin(twoPi * lfoPhase), cosine = bvx::fastCos(twoPi * lfoPhase);
        lfoPhase += lfoIncrement;
        if (lfoPhase >= 1.0f)
            lfoPhase -= 1.0f;

        auto tank = [this, diffused](float crossEnd, Buffer modulated, float modulation, Buffer tank1,
                                     OnePoleState& damping, Buffer decayAllpass, Buffer tank2) {
            const float x = diffused + decay * crossEnd;
            const float delay = static_cast<float>(length[modulated]) - excursion * (0.5f + 0.5f * modulation);
            const float u = buffers[modulated].readInterpolated(delay);
            const float v = x - decayDiffusion1 * u;
            buffers[modulated].write(v);
            buffers[tank1].write(u + decayDiffusion1 * v);
            damping.state += (buffers[tank1].behind(length[tank1]) - damping.state) * damping.coefficient;
            buffers[tank2].write(allpass(buffers[decayAllpass], length[decayAllpass], damping.state * decay, decayDiffusion2));
            return buffers[tank2].behind(length[tank2]);
        };

        const float newLeftEnd = tank(rightEnd, leftModulated, sine, leftTank1, leftDamping, leftDecay, leftTank2);
        const float newRightEnd = tank(leftEnd, rightModulated, cosine, rightTank1, rightDamping, rightDecay, rightTank2);
        leftEnd = newLeftEnd;
        rightEnd = newRightEnd;

        outLeft[i] = tap(rightTank1, 0) + tap(rightTank1, 1) - tap(rightDecay, 2) + tap(rightTank2, 3)
                     - tap(leftTank1, 4) - tap(leftDecay, 5) - tap(leftTank2, 6);
        outRight[i] = tap(leftTank1, 7) + tap(leftTank1, 8) - tap(leftDecay, 9) + tap(leftTank2, 10)
                      - tap(rightTank1, 11) - tap(rightDecay, 12) - tap(rightTank2, 13);
    }
}

} // namespace dvn
