#include "Drive.h"


#include "OnePole.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dvn
{

namespace
{
// log cosh x, the antiderivative of tanh, in a form that neither overflows nor cancels.
double logCosh(double x) noexcept
{
    const double a = std::abs(x);
    return a + std::log1p(std::exp(-2.0 * a)) - std::numbers::ln2;
}
} // namespace

void Drive::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    ramp.prepare(sampleRate, 0.0f);
    dcCoefficient = cornerCoefficient(8.0, sampleRate);
    powerCoefficient = timeConstantCoefficient(0.3, sampleRate);
    gainCoefficient = timeConstantCoefficient(0.2, sampleRate);
    clear();
    lastDrive = -1.0f;
    update(0.0f);
}

void Drive::clear() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        preShelf[c].clear();
        postShelf[c].clear();
        lowPass[c].clear();
        dcState[c] = 0.0f;
        previousInput[c] = 0.0;
        previousAntiderivative[c] = logCosh(bias);
    }
    dryPower = wetPower = 0.0f;
    gain = 1.0f;
}

void Drive::update(float drive) noexcept
{
    if (drive == lastDrive)
        return;
    lastDrive = drive;

    preGain = std::pow(10.0f, 30.0f * std::pow(drive, 0.75f) / 20.0f);

    const double newBias = 0.2 * static_cast<double>(drive);
    if (std::abs(newBias - bias) > 1e-12)
    {
        for (int c = 0; c < 2; ++c)
            previousAntiderivative[c] = logCosh(previousInput[c] + newBias);
        bias = newBias;
    }
    tanhBias = static_cast<float>(std::tanh(bias));
    wet = std::min(drive / 0.1f, 1.0f);

    const double d = drive;
    const double lowPassHz = std::min(0.45 * sampleRate, 20000.0 * std::pow(0.45, d));
    for (int c = 0; c < 2; ++c)
    {
        preShelf[c].setLowShelf(sampleRate, 150.0, -8.0 * d);
        postShelf[c].setLowShelf(sampleRate, 150.0, 4.0 * d);
        lowPass[c].setLowPass(sampleRate, lowPassHz, 1.2);
    }

    // Loudness of a sine of peak 0.12 through the shaper, so that such a sine leaves as it entered.
    const double a = preGain;
    double sum = 0.0;
    for (int k = 0; k < 64; ++k)
    {
        const double x = std::sin(2.0 * std::numbers::pi * (k + 0.5) / 64.0);
        const double r = std::tanh(0.12 * a * x + bias) - std::tanh(bias);
        sum += r * r;
    }
    normalisation = static_cast<float>(0.0848528137423857 / std::sqrt(sum / 64.0 + 1e-20));
}

void Drive::process(float* left, float* right, int numSamples) noexcept
{
    if (ramp.restsAt(0.0f))
    {
        if (active)
        {
            clear();
            active = false;
        }
        return;
    }
    if (!active)
    {
        clear();
        active = true;
    }

    const int numChannels = right != nullptr ? 2 : 1;
    float* channels[2] = { left, right };

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min(chunk, numSamples - start);
        ramp.advance(n);
        update(ramp.current);

        for (int i = start; i < start + n; ++i)
        {
            float wetSample[2] = {};
            float drySum = 0.0f, wetSum = 0.0f;
            for (int c = 0; c < numChannels; ++c)
            {
                const float x = channels[c][i];
                const double w = static_cast<double>(preShelf[c].process(x)) * preGain;
                const double antiderivative = logCosh(w + bias);
                const double delta = w - previousInput[c];
                const double y = std::abs(delta) > 1e-5
                                     ? (antiderivative - previousAntiderivative[c]) / delta
                                     : std::tanh((previousInput[c] + w) * 0.5 + bias);
                previousInput[c] = w;
                previousAntiderivative[c] = antiderivative;

                const float r = static_cast<float>(y - static_cast<double>(tanhBias)) * normalisation;
                const float u = lowPass[c].process(postShelf[c].process(r));
                dcState[c] += (u - dcState[c]) * dcCoefficient;
                wetSample[c] = u - dcState[c];
                drySum += x * x;
                wetSum += wetSample[c] * wetSample[c];
            }

            dryPower += (drySum - dryPower) * powerCoefficient;
            wetPower += (wetSum - wetPower) * powerCoefficient;
            if (dryPower > 1e-8f)
            {
                const float q = std::clamp(std::sqrt(dryPower / (wetPower + 1e-12f)), 0.25f, 4.0f);
                gain += (q - gain) * gainCoefficient;
            }

            for (int c = 0; c < numChannels; ++c)
            {
                const float x = channels[c][i];
                channels[c][i] = x + (gain * wetSample[c] - x) * wet;
            }
        }
    }
}

} // namespace dvn
