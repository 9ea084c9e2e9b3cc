#include "ChorusEngine.h"

#include "tapedeck/FastTanh.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <numbers>

namespace Yenvaro
{

namespace
{
constexpr float depthTarget = 0.1225f;
constexpr float centreTarget = 0.6f;
// Butterworth fourth order: the damping of the low-Q and of the high-Q section.
constexpr float lowQDamping = 1.84842885f;
constexpr float highQDamping = 0.76511091f;
constexpr float pi = std::numbers::pi_v<float>;
} // namespace

void ChorusEngine::DcBlocker::design(double sampleRate, double hz) noexcept
{
    const double r = static_cast<double>(static_cast<float>(sampleRate));
    const double k = 2.0 * r;
    const double t = k * std::tan(std::numbers::pi * hz / r);
    b0 = static_cast<float>(k / (k + t));
    b1 = -b0;
    a1 = static_cast<float>((t - k) / (k + t));
}

void ChorusEngine::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    const float c = static_cast<float>(1.0 - std::exp(-1.0 / (0.02 * sampleRate)));
    depth.coefficient = centre.coefficient = amountSmoother.coefficient = c;
    riseRate = static_cast<float>(1.0 / (0.0025 * sampleRate));
    fallRate = static_cast<float>(1.0 / (0.012 * sampleRate));
    blocker15.design(sampleRate, 15.0);
    blocker5.design(sampleRate, 5.0);
    sections[0].k = sections[2].k = lowQDamping;
    sections[1].k = sections[3].k = highQDamping;
    reset();
}

void ChorusEngine::reset() noexcept
{
    for (auto& s : sections)
        s.s1 = s.s2 = 0.0f;
    for (auto* b : { &blocker15, &blocker5 })
        b->x1 = b->y1 = 0.0f;
    std::fill(std::begin(line), std::end(line), 0.0f);
    index = 0;
    clockPosition = 0.0;
    previousInput = bucketOutput = 0.0f;
    phase = startPhase;
    countdown = 0;
    noiseState = seed;
    slew = 0.6f;
    depth.value = depthTarget;
    centre.value = centreTarget;
    amountSmoother.value = amount;
}

// One output sample from the soft-clipped input x (the clipping is shared by both voices of a
// pair, which hear the same signal).
[[gnu::always_inline]] inline float ChorusEngine::tick(float x, float& amountOut) noexcept
{
    const float sr = static_cast<float>(sampleRate);

    const float m = phase;
    const float tri = m < 0.5f ? 4.0f * m - 1.0f : 3.0f - 4.0f * m;
    phase += 1.0f / sr;
    if (phase >= 1.0f)
        phase -= 1.0f;

    depth.value += (depthTarget - depth.value) * depth.coefficient;
    centre.value += (centreTarget - centre.value) * centre.coefficient;
    amountSmoother.value += (amount - amountSmoother.value) * amountSmoother.coefficient;
    amountOut = amountSmoother.value;

    const float d = 0.5f * depth.value * tri + (1.24f * centre.value - 0.12f);
    const float target = d < 0.0f ? 1.0f : 1.0f - std::min(d, 1.0f);
    const float rate = target > slew ? riseRate : fallRate / (1.0f + 3.0f * (1.0f - slew));
    slew += (target - slew) * std::min(rate, 1.0f);
    const float u = 1.0f - slew;

    // 0.6 ms at u = 0 up to 80 ms at u = 1 (4.8928523 = ln (400 / 3)); the clock runs 512 ticks
    // per delay.
    const float delay = 0.0006f * std::exp(4.8928523f * u);

    if (countdown < 2)
    {
        const double clockRate = static_cast<double>(buckets) / static_cast<double>(delay);
        const float fc = std::min(0.45f * static_cast<float>(clockRate), 7500.0f);
        const float w = fc < 10.0f ? 10.0f * pi : pi * std::min(0.48f * sr, fc);
        const float g = std::tan(w / sr);
        for (auto& s : sections)
        {
            s.a1 = 1.0f / (1.0f + g * (g + s.k));
            s.a2 = g * s.a1;
            s.a3 = g * s.a2;
        }
        countdown = 8;
    }
    else
        --countdown;

    const float bandLimited = sections[1].process(sections[0].process(x));

    // Every clock tick inside this sample moves the line by one bucket: the oldest bucket goes
    // out, the input at the tick instant (between the previous and this sample) goes in.
    const double samplesPerTick = static_cast<double>(delay) * sampleRate / static_cast<double>(buckets);
    const double p = clockPosition;
    const double end = p + 1.0 / samplesPerTick;
    for (double b = std::floor(p) + 1.0; b <= end; b += 1.0)
    {
        bucketOutput = line[index];
        line[index] = previousInput + (bandLimited - previousInput) * static_cast<float>((b - p) * samplesPerTick);
        index = (index + 1) & (buckets - 1);
    }
    clockPosition = end - std::floor(end);
    previousInput = bandLimited;

    noiseState ^= noiseState << 13;
    noiseState ^= noiseState >> 17;
    noiseState ^= noiseState << 5;
    const float noise = static_cast<float>(static_cast<std::int32_t>(noiseState)) * 4.656612873077392578125e-10f;

    // 10^((24 u - 80) / 20): about -65 dB at the resting control value, louder as the clock slows.
    const float noiseGain = std::exp(2.7631021f * u - 9.2103404f);
    const float z = sections[3].process(sections[2].process(bucketOutput + noise * noiseGain));

    const float h = blocker15.process(z + 0.8f * u);
    return blocker5.process(0.66f * h);
}

namespace
{
[[gnu::always_inline]] inline float softClip(float in) noexcept
{
    return 0.7f * bvx::fastTanh(in / 0.7f);
}
} // namespace

void ChorusEngine::process(const float* in, float* out, float* amountOut, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = tick(softClip(in[i]), amountOut[i]);
}

void ChorusEngine::processPair(ChorusEngine& first, ChorusEngine& second, const float* in, float* outFirst,
                                               float* outSecond, float* amountOut, int n) noexcept
{
    // Two independent voices in one loop: the processor overlaps their sample-to-sample chains.
    for (int i = 0; i < n; ++i)
    {
        const float x = softClip(in[i]);
        float amountFirst;
        outFirst[i] = first.tick(x, amountFirst);
        outSecond[i] = second.tick(x, amountOut[i]);
    }
}

} // namespace Yenvaro
