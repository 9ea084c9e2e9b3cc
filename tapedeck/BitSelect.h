#pragma once

#include <bit>
#include <cstdint>

namespace bvx
{

// a where the condition holds, else b, through bit masks instead of a branch, so that the
// compiler keeps both values and loops over the caller can vectorise.
inline float bitSelect (bool condition, float a, float b) noexcept
{
    const std::int32_t mask = -static_cast<std::int32_t> (condition);
    return std::bit_cast<float> ((std::bit_cast<std::int32_t> (a) & mask) | (std::bit_cast<std::int32_t> (b) & ~mask));
}

} // namespace bvx
