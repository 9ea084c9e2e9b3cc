#pragma once

// The lengths behind the tempo-synced choices, one entry per choice in choice order, for the
// plain renderings.
namespace pln::reference
{
// Bars of the rate choices "1/4 bar", "1/2 bar", "1 bar", "2 bars" .. "32 bars".
inline constexpr float kRateBars[8] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 32.0f};

// Quarter notes of the echo times "1/16", "1/8T", "1/8", "1/8.", "1/4T", "1/4", "1/4.", "1/2",
// "1/2." and "1/1".
inline constexpr float kEchoQuarters[10] = {0.25f, 1.0f / 3.0f, 0.5f, 0.75f, 2.0f / 3.0f,
                                            1.0f,  1.5f,        2.0f, 3.0f,  4.0f};
} // namespace pln::reference
