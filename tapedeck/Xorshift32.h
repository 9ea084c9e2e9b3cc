#pragma once

#include <cstdint>

namespace bvx
{

// Marsaglia's 32-bit xorshift (shifts 13, 17, 5). Every random source of the deck is
// one of these states, so a deck prepared with the same seed repeats itself exactly.
namespace xorshift32
{

// A zero state would stay zero for ever; it starts from the golden-ratio constant instead.
inline constexpr std::uint32_t zeroReplacement = 0x9E3779B9u;

inline constexpr std::uint32_t seeded (std::uint32_t state) noexcept
{
    return state == 0 ? zeroReplacement : state;
}

inline constexpr std::uint32_t advance (std::uint32_t state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Advances the state once and maps its top 24 bits to a float in [-1, 1).
inline float nextUniform (std::uint32_t& state) noexcept
{
    state = advance (state);
    return static_cast<float> (state >> 8) * (1.0f / 8388608.0f) - 1.0f;
}

} // namespace xorshift32
} // namespace bvx
