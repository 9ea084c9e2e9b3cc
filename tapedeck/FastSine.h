#pragma once

#include "BitSelect.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace bvx
{

// Single-precision sine and cosine within about one unit in the last place for the
// arguments the deck uses (a few turns at most), inline and branch-free. The deck evaluates
// up to ten of them per stereo sample; calls into the C library cost more than the maths.
// Reduction to the nearest quarter turn in three parts and polynomials after Cephes; the
// deck's vector lanes (DeckLanes.cpp) run the same operations.
namespace detail
{

inline float sinOrCos (float x, int quarterTurns) noexcept
{
    // Arguments beyond a million radians (only from absurd settings) are held there, which
    // also keeps the integer conversion defined for infinities and NaN.
    const float m = std::abs (x);
    const float a = bitSelect (m < 1.0e6f, m, 1.0e6f);

    int j = static_cast<int> (a * 1.27323954473516f); // the octant, 4 / pi per radian
    j += j & 1;                                         // to the nearest even octant
    const float y = static_cast<float> (j);
    const float r = ((a - y * 0.78515625f) - y * 2.4187564849853515625e-4f) - y * 3.77489497744594108e-8f;
    const float z = r * r;

    const float sinR = ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f) * z * r + r;
    const float cosR = ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f) * z * z
                       - 0.5f * z + 1.0f;

    // Quadrant q of the reduced angle: sin, cos, -sin, -cos.
    const int q = ((j >> 1) + quarterTurns) & 3;
    const float value = bitSelect ((q & 1) != 0, cosR, sinR);
    const std::int32_t negate = (q & 2) << 30;
    return std::bit_cast<float> (std::bit_cast<std::int32_t> (value) ^ negate);
}

} // namespace detail

inline float fastSin (float x) noexcept
{
    // sin (-x) = -sin (x): reduce |x| and carry the sign bit of x across.
    const std::int32_t sign = std::bit_cast<std::int32_t> (x) & static_cast<std::int32_t> (0x80000000u);
    return std::bit_cast<float> (std::bit_cast<std::int32_t> (detail::sinOrCos (x, 0)) ^ sign);
}

inline float fastCos (float x) noexcept
{
    return detail::sinOrCos (x, 1);
}

} // namespace bvx
