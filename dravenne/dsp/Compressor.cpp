#include "Compressor.h"


#include "OnePole.h"

#include <algorithm>
#include <cmath>

namespace dvn
{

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
}

float Compressor::staticGainDb(float level) const noexcept
{
    const float over = 20.0f * std::log10(level + 1e-9f) - threshold;
    const float k = 1.0f / ratio - 1.0f;
    float g;
    if (over <= -knee * 0.5f)
        g = 0.0f;
    else if (over < knee * 0.5f)
        g = k * (over + knee * 0.5f) * (over + knee * 0.5f) / (2.0f * knee);
    else
        g = k * over;
    return std::max(g, floorDb);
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

    const float rate = static_cast<float>(sampleRate);
    float deepest = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        const float j = amount.next();
        if (j != lastAmount)
        {
            lastAmount = j;
            derive(j);
        }

        const float sc = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
        const float level = std::abs(sidechain.process(sc));
        const float g = staticGainDb(level);

        if (envelope > g)
            envelope += (g - envelope) * attack;
        else
        {
            const float tau = (1.4f * programme * programme + 0.08f) * releaseScale;
            envelope += (1.0f - std::exp(-1.0f / (rate * tau))) * (g - envelope);
        }

        programme += (std::min(envelope / -6.0f, 1.0f) - programme) * programmeCoefficient;

        detector += (level - detector) * detectorCoefficient;
        if (20.0f * std::log10(detector + 1e-9f) > threshold - 20.0f)
            slowEnvelope += (envelope - slowEnvelope) * slowCoefficient;

        const float makeUp = std::min(-slowEnvelope * makeUpFactor, 18.0f);
        const float gain = std::pow(10.0f, (makeUp + envelope) / 20.0f);

        const float m = mix.next();
        const bool fullyWet = mix.idle() && m == 1.0f;
        float* channels[2] = { left, right };
        for (int c = 0; c < 2 && channels[c] != nullptr; ++c)
        {
            const float x = channels[c][i];
            const float y = x * gain;
            const float h = even * y * y;
            dcState[c] += (h - dcState[c]) * dcCoefficient;
            const float wet = y + h - dcState[c];
            channels[c][i] = fullyWet ? wet : x + m * (wet - x);
        }

        deepest = std::min(deepest, envelope);
    }
    gainReductionDb = deepest;
}

} // namespace dvn
