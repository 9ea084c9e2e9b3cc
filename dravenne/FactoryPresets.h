#pragma once

#include <array>

namespace dvnpresets
{
// One factory sound: the seven stage values in real units (tone, drive, comp, chorus, double,
// echo, space). Loading one sets the three mixes to 100 and leaves the output level alone.
struct Preset
{
    const char* category; // "" for the first preset
    const char* name;
    float values[7];
};

inline constexpr int count = 26;

// The host's program list and the first entries of the preset list, in program order.
const std::array<Preset, count>& factory() noexcept;
// The five categories in the order the preset menu groups them.
const std::array<const char*, 5>& categories() noexcept;
} // namespace dvnpresets
