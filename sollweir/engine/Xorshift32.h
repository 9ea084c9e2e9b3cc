#pragma once

#include <cstdint>

namespace slw
{
// The engine's random numbers: a 32-bit xorshift, small and the same on every platform, so a
// seed always gives the same tide.
struct Xorshift32
{
    std::uint32_t state = 0;

    std::uint32_t next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // Uniform in [0, 1) from the current state, without stepping.
    float unitFromState() const noexcept { return static_cast<float>(state >> 8) * 0x1.0p-24f; }

    // Steps, then uniform in [0, 1).
    float nextUnit() noexcept
    {
        next();
        return unitFromState();
    }

    // Steps, then uniform in [-1, 1).
    float nextBipolar() noexcept { return static_cast<float>(next() >> 8) * 0x1.0p-23f - 1.0f; }
};
} // namespace slw
