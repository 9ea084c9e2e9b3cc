#include "Fdn8.h"

#include "tapedeck/FastSine.h"

#include "OnePole.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dvn
{

namespace
{
constexpr double lineCapacitySeconds[Fdn8::lines] = { 0.03787, 0.04403, 0.04909, 0.05437, 0.06163, 0.06889, 0.07703, 0.08451 };
constexpr double lineBaseSeconds[Fdn8::lines] = { 0.0317, 0.0373, 0.0419, 0.0467, 0.0533, 0.0599, 0.0673, 0.0741 };
constexpr double diffuserSeconds[Fdn8::diffusers] = { 0.0047, 0.0036, 0.0127, 0.0093 };
constexpr float diffuserGain[Fdn8::diffusers] = { 0.7f, 0.7f, 0.625f, 0.625f };
// The sign with which each line takes the diffused input.
constexpr float inputSign[Fdn8::lines] = { 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f, -1.0f, -1.0f };
constexpr int recomputeEvery = 16;
} // namespace

void Fdn8::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    frameCount = 0;
    for (int j = 0; j < lines; ++j)
    {
        const auto capacity = std::max(static_cast<std::int32_t>(std::ceil(sampleRate * lineCapacitySeconds[j])) + 8, 4);
        longestRead[j] = static_cast<float>(capacity - 2);
        frameCount = std::max(frameCount, capacity);
    }
    frames.assign(static_cast<std::size_t>(frameCount) * lines, 0.0f);
    frameIndex = 0;
    for (int d = 0; d < diffusers; ++d)
    {
        diffuserLength[d] = std::max(static_cast<std::int32_t>(std::lround(sampleRate * diffuserSeconds[d])), 1);
        diffuser[d].allocate(diffuserLength[d] + 4);
    }
    sizeCoefficient = timeConstantCoefficient(0.15, sampleRate);
    lfoIncrement[0] = static_cast<float>(0.53 / sampleRate);
    lfoIncrement[1] = static_cast<float>(0.81 / sampleRate);
    reset();
}

void Fdn8::reset() noexcept
{
    std::fill(frames.begin(), frames.end(), 0.0f);
    for (auto& d : diffuser)
        d.clear();
    for (auto& s : dampingState)
        s = 0.0f;
    lfoPhase[0] = 0.0f;
    lfoPhase[1] = 0.37f;
    size = sizeTarget;
    lengthsSize = -1.0f;
}

void Fdn8::setDampingCoefficient(float c) noexcept
{
    for (auto& d : damping)
        d = c;
}

void Fdn8::process(const float* in, float* outLeft, float* outRight, int n) noexcept
{
    constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;

    // The per-line values live in locals for the call, so the compiler can take the eight lines
    // side by side (their reads from the ring are then one gather).
    float length[lines], gain[lines], state[lines], coefficient[lines], farthest[lines];
    for (int j = 0; j < lines; ++j)
    {
        length[j] = lineLength[j];
        gain[j] = lineGain[j];
        state[j] = dampingState[j];
        coefficient[j] = damping[j];
        farthest[j] = longestRead[j];
    }
    float* const __restrict ring = frames.data();
    const std::int32_t count = frameCount;
    std::int32_t write = frameIndex;

    for (int i = 0; i < n; ++i)
    {
        size += (sizeTarget - size) * sizeCoefficient;
        if (i % recomputeEvery == 0 && (size != lengthsSize || decaySeconds != lengthsDecay))
        {
            lengthsSize = size;
            lengthsDecay = decaySeconds;
            for (int j = 0; j < lines; ++j)
            {
                length[j] = static_cast<float>(sampleRate * lineBaseSeconds[j]) * size;
                gain[j] = static_cast<float>(std::pow(10.0, -3.0 * static_cast<double>(length[j])
                                                              / (sampleRate * static_cast<double>(decaySeconds))));
            }
        }

        float g = in[i];
        for (int d = 0; d < diffusers; ++d)
        {
            const float u = diffuser[d].behind(diffuserLength[d]);
            const float v = g + diffuserGain[d] * u;
            diffuser[d].write(v);
            g = u - diffuserGain[d] * v;
        }

        for (int k = 0; k < 2; ++k)
        {
            lfoPhase[k] += lfoIncrement[k];
            if (lfoPhase[k] >= 1.0f)
                lfoPhase[k] -= 1.0f;
        }
        const float m1 = bvx::fastSin(twoPi * lfoPhase[0]) * modulationDepth;
        const float m2 = bvx::fastSin(twoPi * lfoPhase[1]) * modulationDepth;
        const float modulation[lines] = { m1, 0.0f, 0.0f, m2, 0.0f, m1, m2, 0.0f };

        // Each line's read: linear between floor(d) and floor(d) + 1 frames behind the next write.
        float o[lines];
        for (int j = 0; j < lines; ++j)
        {
            const float read = readRing(ring, count, write, length[j] + modulation[j], farthest[j], lines, j);
            state[j] += (read - state[j]) * coefficient[j];
            o[j] = state[j] * gain[j];
        }
        float sum = 0.0f;
        for (int j = 0; j < lines; ++j)
            sum += o[j];
        float* const frame = ring + static_cast<std::ptrdiff_t>(write) * lines;
        for (int j = 0; j < lines; ++j)
            frame[j] = o[j] - 0.25f * sum + inputSign[j] * g;
        if (++write >= count)
            write = 0;

        outLeft[i] = 0.35f * (o[0] + o[1] - o[2] + o[3] - o[4] - o[5] + o[6] + 0.5f * o[7]);
        outRight[i] = 0.35f * (o[0] - o[1] + o[2] + o[3] + o[4] - o[5] - 0.5f * o[6] - o[7]);
    }

    frameIndex = write;
    for (int j = 0; j < lines; ++j)
    {
        lineLength[j] = length[j];
        lineGain[j] = gain[j];
        dampingState[j] = state[j];
    }
}

} // namespace dvn
