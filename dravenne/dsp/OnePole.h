#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dvn
{

// Coefficients of the chain's one-pole smoothers and filters, y += (x - y) * c.
inline float timeConstantCoefficient(double seconds, double sampleRate) noexcept
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (seconds * sampleRate)));
}

// The corner is limited to 0.49 x sampleRate.
inline float cornerCoefficient(double hz, double sampleRate) noexcept
{
    return static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * std::min(hz, 0.49 * sampleRate) / sampleRate));
}

struct OnePole
{
    float coefficient = 1.0f;
    float state = 0.0f;

    float process(float x) noexcept
    {
        state += (x - state) * coefficient;
        return state;
    }
};

} // namespace dvn
