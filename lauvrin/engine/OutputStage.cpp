#include "lauvrin/engine/OutputStage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mqe
{
namespace
{
float toDb(float gain) noexcept { return gain > 0.0f ? std::max(20.0f * std::log10(gain), -60.0f) : -60.0f; }
} // namespace

void OutputStage::prepare(double sampleRate) noexcept
{
    const double rate = std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
    dcCoef = static_cast<float>(1.0 - 2.0 * std::numbers::pi * 10.0 / rate);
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
    rms += (static_cast<float>(std::sqrt(sum / std::max(numSamples, 1))) - rms) * 0.3f;
}

float OutputStage::loudnessDb() const noexcept { return toDb(matchGain); }

float OutputStage::limiterDb() const noexcept { return toDb(limiterMin); }

void OutputStage::process(const float* dryL, const float* dryR, const float* wetL, const float* wetR, float* outL,
                          float* outR, int n) noexcept
{
    n = std::min(n, kMaxBlock);
    const float* wet[2] = { wetL, wetR };
    float* blocked[2] = { blockedL, blockedR };
    for (int s = 0; s < n; ++s)
    {
        for (int c = 0; c < 2; ++c)
        {
            const float w = wet[c][s];
            const float y = w - dcIn[c] + dcCoef * dcOut[c];
            dcIn[c] = w;
            dcOut[c] = y;
            blocked[c][s] = y;
        }
        dryPower += ((dryL[s] * dryL[s] + dryR[s] * dryR[s]) * 0.5f - dryPower) * powerCoef;
        wetPower += ((blockedL[s] * blockedL[s] + blockedR[s] * blockedR[s]) * 0.5f - wetPower) * powerCoef;
    }
    if (dryPower > 1e-6f) // a silent input leaves the target where it was
        matchTarget = std::clamp(std::sqrt(dryPower / (wetPower + 1e-12f)), 0.063f, 4.0f);

    for (int s = 0; s < n; ++s)
    {
        matchGain += (matchTarget - matchGain) * matchCoef;
        float a = blockedL[s] * matchGain;
        float b = blockedR[s] * matchGain;
        const float peak = std::max(std::abs(a), std::abs(b));
        if (limiterGain * peak > kCeiling)
            limiterGain = kCeiling / peak;
        else
            limiterGain += (1.0f - limiterGain) * limiterCoef;
        limiterMin = std::min(limiterMin, limiterGain);
        a = std::clamp(a * limiterGain, -kCeiling, kCeiling);
        b = std::clamp(b * limiterGain, -kCeiling, kCeiling);
        if (std::isnan(a) || std::isnan(b))
        {
            reset();
            a = b = 0.0f;
        }
        sum += (static_cast<double>(a) * a + static_cast<double>(b) * b) * 0.5;
        outL[s] = a;
        outR[s] = b;
    }
}
} // namespace mqe
