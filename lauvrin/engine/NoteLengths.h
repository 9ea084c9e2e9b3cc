#pragma once

#include <algorithm>

// The note lengths, in beats (quarter notes), that the tempo-synced units run on; the effect texts
// name the same lengths, so both read them from here.
namespace mqe::notes
{
inline constexpr float tremoloDivisions[5] = { 1.0f, 1.0f / 2.0f, 1.0f / 3.0f, 1.0f / 4.0f, 1.0f / 6.0f };
inline constexpr float delayLengths[7] = { 1.0f / 4.0f, 1.0f / 2.0f, 1.0f / 3.0f, 3.0f / 4.0f, 1.0f, 3.0f / 2.0f, 2.0f };
inline constexpr float reverseChunks[3] = { 1.0f / 2.0f, 1.0f, 2.0f };
inline constexpr float stutterSlices[4] = { 1.0f / 8.0f, 1.0f / 4.0f, 1.0f / 2.0f, 1.0f };

// The in-time tremolo's division for its first normalised value: index int(u0 × 5) within 0..4
// (a value that is not a number counts as 0).
inline float tremoloDivision(float normalised) noexcept
{
    const float scaled = normalised * 5.0f;
    const int index = scaled > 0.0f ? static_cast<int>(std::min(scaled, 4.0f)) : 0;
    return tremoloDivisions[index];
}
} // namespace mqe::notes
