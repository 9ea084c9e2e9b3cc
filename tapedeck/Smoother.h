#pragma once

#include <cmath>

namespace bvx
{

// One-pole exponential glide towards a target; the time constant is set at prepare.
struct Smoother
{
    float value = 0.0f;
    float coefficient = 0.0f;

    void setTimeConstant (double seconds, double sampleRate) noexcept
    {
        coefficient = static_cast<float> (std::exp (-1.0 / (seconds * sampleRate)));
    }

    void snapTo (float target) noexcept { value = target; }

    float next (float target) noexcept
    {
        value = target + coefficient * (value - target);
        return value;
    }
};

} // namespace bvx
