#include "Fdn8.h"

#include "tapedeck/FastSine.h"

#include "OnePole.h"

#include <algorithm>
#include <bit>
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
    std::int32_t longest = 0;
    for (int j = 0; j < lines; ++j)
    {
        const auto capacity = std::max(static_cast<std::int32_t>(std::ceil(sampleRate * lineCapacitySeconds[j])) + 8, 4);
        longestRead[j] = static_cast<float>(capacity - 2);
        longest = std::max(longest, capacity);
    }
    const auto frameCount = std::bit_ceil(static_cast<std::uint32_t>(longest));
    frames.assign(static_cast<std::size_t>(frameCount) * lines, 0.0f);
    frameMask = static_cast<std::int32_t>(frameCount - 1);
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
    // One glide step of the size per sample; once a step no longer moves it, none will.
    auto glide = [this](int samples) {
        for (int i = 0; i < samples; ++i)
        {
            const float next = size + (sizeTarget - size) * sizeCoefficient;
            if (next == size)
                return;
            size = next;
        }
    };

    for (int i = 0; i < n;)
    {
        glide(1);
        if (i % recomputeEvery == 0 && (size != lengthsSize || decaySeconds != lengthsDecay))
        {
            lengthsSize = size;
            lengthsDecay = decaySeconds;
            for (int j = 0; j < lines; ++j)
            {
                lineLength[j] = static_cast<float>(sampleRate * lineBaseSeconds[j]) * size;
                lineGain[j] = static_cast<float>(std::pow(10.0, -3.0 * static_cast<double>(lineLength[j])
                                                                  / (sampleRate * static_cast<double>(decaySeconds))));
            }
        }

        // The run ends with the group of 16 or before a line would read a sample of the run itself.
        float shortest = longestRead[0];
        for (int j = 0; j < lines; ++j)
            shortest = std::min(shortest, std::min(lineLength[j], longestRead[j]));
        const int reach = std::max(static_cast<int>(shortest - modulationDepth) - 1, 1);
        const int end = std::min({ n, (i / recomputeEvery + 1) * recomputeEvery, i + reach, i + DelayBuffer::maxRun });

        glide(end - i - 1);
        processRun(in + i, outLeft + i, outRight + i, end - i);
        i = end;
    }
}

void Fdn8::processRun(const float* in, float* outLeft, float* outRight, int n) noexcept
{
    constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
    constexpr int maxRun = DelayBuffer::maxRun;

    float g[maxRun];
    std::copy(in, in + n, g);
    for (int d = 0; d < diffusers; ++d)
        allpassRun(diffuser[d], diffuserLength[d], diffuserGain[d], g, n);

    float m1[maxRun], m2[maxRun];
    for (int i = 0; i < n; ++i)
    {
        for (int k = 0; k < 2; ++k)
        {
            lfoPhase[k] += lfoIncrement[k];
            if (lfoPhase[k] >= 1.0f)
                lfoPhase[k] -= 1.0f;
        }
        m1[i] = twoPi * lfoPhase[0];
        m2[i] = twoPi * lfoPhase[1];
    }
    for (int i = 0; i < n; ++i)
    {
        m1[i] = bvx::fastSin(m1[i]) * modulationDepth;
        m2[i] = bvx::fastSin(m2[i]) * modulationDepth;
    }

    // Every line's reads over the run: all behind the run's first write, so they can be taken
    // line by line; lines 2, 3, 5 and 8 hold still and split their delay once.
    const float* const __restrict ring = frames.data();
    const std::int32_t mask = frameMask;
    const std::int32_t write = frameIndex;
    float reads[maxRun][lines];
    for (int j = 0; j < lines; ++j)
    {
        const float* const modulation = (j == 0 || j == 5) ? m1 : (j == 3 || j == 6) ? m2 : nullptr;
        if (modulation == nullptr)
        {
            const RingTap tap = RingTap::at(lineLength[j], longestRead[j]);
            for (int i = 0; i < n; ++i)
                reads[i][j] = readRing(ring, mask, write + i, tap, lines, j);
        }
        else
            for (int i = 0; i < n; ++i)
                reads[i][j] = readRing(ring, mask, write + i, lineLength[j] + modulation[i], longestRead[j], lines, j);
    }

    // The per-line values live in locals for the run, so the compiler takes the eight lines side
    // by side.
    float gain[lines], state[lines], coefficient[lines];
    for (int j = 0; j < lines; ++j)
    {
        gain[j] = lineGain[j];
        state[j] = dampingState[j];
        coefficient[j] = damping[j];
    }
    float* const __restrict out = frames.data();
    for (int i = 0; i < n; ++i)
    {
        float o[lines];
        for (int j = 0; j < lines; ++j)
        {
            state[j] += (reads[i][j] - state[j]) * coefficient[j];
            o[j] = state[j] * gain[j];
        }
        float sum = 0.0f;
        for (int j = 0; j < lines; ++j)
            sum += o[j];
        float* const frame = out + static_cast<std::ptrdiff_t>((write + i) & mask) * lines;
        for (int j = 0; j < lines; ++j)
            frame[j] = o[j] - 0.25f * sum + inputSign[j] * g[i];

        outLeft[i] = 0.35f * (o[0] + o[1] - o[2] + o[3] - o[4] - o[5] + o[6] + 0.5f * o[7]);
        outRight[i] = 0.35f * (o[0] - o[1] + o[2] + o[3] + o[4] - o[5] - 0.5f * o[6] - o[7]);
    }
    frameIndex = (write + n) & mask;
    for (int j = 0; j < lines; ++j)
        dampingState[j] = state[j];
}

} // namespace dvn
