/*
 * Turns the chains' wet sum into the final output in two passes per sub-block. The first removes
 * DC and tracks dry and wet power, and the second applies the smoothed match gain and the limiter.
 * The match and limiter coefficients are zero until prepare has run. Around each host block,
 * beginBlock clears the limiter minimum and energy sum, the process calls add to them, and
 * endBlock turns the sum into a level.
 */
#include "lauvrin/engine/OutputStage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mqe
{
namespace
{
// Zero, negative and NaN gains all fail the comparison and give −60.
float toDb(float gain) noexcept { return gain > 0.0f ? std::max(20.0f * std::log10(gain), -60.0f) : -60.0f; }
} // namespace

void OutputStage::prepare(double sampleRate) noexcept
{
    const double rate = std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
    dcCoef = static_cast<float>(1.0 - 2.0 * std::numbers::pi * 10.0 / rate);
    // One-pole steps with time constants of 1.2 s, 0.4 s and 80 ms; at 48 kHz the first is about 1
    // / 57600 per sample.
    powerCoef = static_cast<float>(1.0 - std::exp(-1.0 / (1.2 * rate)));
    matchCoef = static_cast<float>(1.0 - std::exp(-1.0 / (0.4 * rate)));
    limiterCoef = static_cast<float>(1.0 - std::exp(-1.0 / (0.08 * rate)));
    reset();
}

void OutputStage::reset() noexcept
{
    dcIn[0] = dcIn[1] = dcOut[0] = dcOut[1] = 0.0f;
    dryPower = wetPower = rms = 0.0f;
    matchGain = matchTarget = limiterGain = 1.0f;
}

void OutputStage::beginBlock() noexcept
{
    limiterMin = 1.0f;
    sum = 0.0;
}

void OutputStage::endBlock(int numSamples) noexcept
{
    // The level moves 30 % of the way once per host block, so its speed depends on the block
    // length; the max avoids dividing by zero for an empty block.
    rms += (static_cast<float>(std::sqrt(sum / std::max(numSamples, 1))) - rms) * 0.3f;
}

float OutputStage::loudnessDb() const noexcept { return toDb(matchGain); }

float OutputStage::limiterDb() const noexcept { return toDb(limiterMin); }

void OutputStage::process(const float* dryL, const float* dryR, const float* wetL, const float* wetR, float* outL,
                          float* outR, int n) noexcept
{
    // Samples past kMaxBlock are not written, so the caller has to split longer runs.
    n = std::min(n, kMaxBlock);
    // The running values are worked on in locals, so they stay in registers through the loops
    // instead of going through memory on every sample.
    float inL = dcIn[0], inR = dcIn[1], heldL = dcOut[0], heldR = dcOut[1];
    float dry = dryPower, wet = wetPower;
    // This pass reads every input before the next one writes any output, so the output may share
    // buffers with the inputs.
    for (int s = 0; s < n; ++s)
    {
        const float yL = wetL[s] - inL + dcCoef * heldL;
        const float yR = wetR[s] - inR + dcCoef * heldR;
        inL = wetL[s];
        inR = wetR[s];
        heldL = yL;
        heldR = yR;
        blockedL[s] = yL;
        blockedR[s] = yR;
        dry += ((dryL[s] * dryL[s] + dryR[s] * dryR[s]) * 0.5f - dry) * powerCoef;
        wet += ((yL * yL + yR * yR) * 0.5f - wet) * powerCoef;
    }
    dcIn[0] = inL;
    dcIn[1] = inR;
    dcOut[0] = heldL;
    dcOut[1] = heldR;
    dryPower = dry;
    wetPower = wet;
    if (dryPower > 1e-6f) // a silent input leaves the target where it was
        matchTarget = std::clamp(std::sqrt(dryPower / (wetPower + 1e-12f)), 0.063f, 4.0f);

    float match = matchGain, limiter = limiterGain, lowest = limiterMin;
    double energy = sum;
    for (int s = 0; s < n; ++s)
    {
        match += (matchTarget - match) * matchCoef;
        float a = blockedL[s] * match;
        float b = blockedR[s] * match;
        const float peak = std::max(std::abs(a), std::abs(b));
        // Attack is immediate: a peak of 2.0 sets the gain to 0.472, which then recovers toward 1
        // over about 80 ms.
        if (limiter * peak > kCeiling)
            limiter = kCeiling / peak;
        else
            limiter += (1.0f - limiter) * limiterCoef;
        lowest = std::min(lowest, limiter);
        a = std::clamp(a * limiter, -kCeiling, kCeiling);
        b = std::clamp(b * limiter, -kCeiling, kCeiling);
        if (std::isnan(a) || std::isnan(b))
        {
            // The stage starts over (the block's lowest limiter gain and its level so far stay).
            reset();
            // Without reloading these locals, the stores after the loop would put the old gains
            // back over the reset ones.
            match = matchGain;
            limiter = limiterGain;
            a = b = 0.0f;
        }
        energy += (static_cast<double>(a) * a + static_cast<double>(b) * b) * 0.5;
        outL[s] = a;
        outR[s] = b;
    }
    matchGain = match;
    limiterGain = limiter;
    limiterMin = lowest;
    sum = energy;
}
} // namespace mqe
