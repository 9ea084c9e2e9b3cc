#pragma once

#include "BitSelect.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace bvx
{

// Single-precision tanh within about two units in the last place, written without branches
// or library calls so that loops over it vectorise. The tape deck's saturation runs the same
// operations in vector lanes (DeckLanes.cpp), where the C library's tanhf once dominated.
// Polynomials after Cephes: an odd polynomial below 0.625, 1 - 2 / (exp (2|x|) + 1) above.
inline float fastTanh (float x) noexcept
{
    // From 10 on, tanh rounds to exactly 1 in single precision.
    const float magnitude = std::abs (x);
    const float a = bitSelect (magnitude < 10.0f, magnitude, 10.0f);

    const float x2 = x * x;
    const float small = ((((-5.70498872745e-3f * x2 + 2.06390887954e-2f) * x2 - 5.37397155531e-2f) * x2
                          + 1.33314422036e-1f) * x2 - 3.33332819422e-1f) * x2 * x + x;

    // exp (y) for y = 2a in [0, 20]: y = n ln 2 + r with |r| <= ln 2 / 2, e^r by polynomial,
    // 2^n added straight into the exponent bits.
    const float y = a + a;
    const int n = static_cast<int> (y * 1.44269504088896341f + 0.5f);
    const float k = static_cast<float> (n);
    const float r = (y - k * 0.693359375f) - k * -2.12194440e-4f;
    const float p = ((((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r + 4.1665795894e-2f) * r
                        + 1.6666665459e-1f) * r + 5.0000001201e-1f) * (r * r) + r) + 1.0f;
    const float e = std::bit_cast<float> (std::bit_cast<std::int32_t> (p) + (n << 23));
    const float large = std::copysign (1.0f - 2.0f / (e + 1.0f), x);

    // Both halves are computed and blended without a branch, so loops over this vectorise.
    return bitSelect (a < 0.625f, small, large);
}

} // namespace bvx
