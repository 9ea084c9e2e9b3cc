#pragma once

#include <algorithm>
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

    // The next n values. A smoother that has come to rest (a step no longer changes it)
    // stays where it is, so the run is filled without iterating; returns whether it was, so
    // that the caller can work out what depends on the value once for the whole run.
    bool render (float* out, int n, float target) noexcept
    {
        if (target + coefficient * (value - target) == value)
        {
            std::fill (out, out + n, value);
            return true;
        }
        float v = value;
        for (int i = 0; i < n; ++i)
        {
            v = target + coefficient * (v - target);
            out[i] = v;
        }
        value = v;
        return false;
    }
};

} // namespace bvx
