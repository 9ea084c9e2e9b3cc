#pragma once

#include "tapedeck/FastSine.h"

#include <cmath>
#include <numbers>

namespace mqe
{
// An LFO phase in 0..1, kept in double so slow rates do not drift.
struct LfoPhase
{
    double value = 0.0;

    void advance(double increment) noexcept
    {
        value += increment;
        if (value >= 1.0)
            value -= std::floor(value);
    }

    void reset() noexcept { value = 0.0; }

    // sin(2π × phase) in single precision; `offset` in cycles.
    static float sine(double phase, double offset = 0.0) noexcept
    {
        return std::sin(2.0f * std::numbers::pi_v<float> * static_cast<float>(phase + offset));
    }

    // The same with the inline sine (within a unit in the last place of the C library's), for loops
    // over a whole call that the compiler vectorises; one at a time the library's call is quicker.
    static float sineLanes(double phase, double offset = 0.0) noexcept
    {
        return bvx::fastSin(2.0f * std::numbers::pi_v<float> * static_cast<float>(phase + offset));
    }
};

// The fraction x − floor(x), in 0..1 also for negative x.
inline double fractionalPart(double x) noexcept
{
    const double f = x - std::floor(x);
    return f < 1.0 ? f : 0.0;
}
} // namespace mqe
