#pragma once

#include "tapedeck/BitSelect.h"

#include <bit>
#include <cmath>
#include <cstdint>

// Inline, branch-free stand-ins for the C library's single-precision exp2 and tan, within a few
// units in the last place. Marquene Lauvrin's phaser and swept filter and Sollweir's gate evaluate
// them for every sample, where the library calls cost more than the rest of the work; written
// without branches so that loops computing a run's coefficients vectorise. Polynomials after Cephes.
namespace bvx
{
// 2^x; arguments beyond ±126 are held there.
inline float fastExp2(float x) noexcept
{
    const float held = bvx::bitSelect(x < 126.0f, x, 126.0f);
    const float a = bvx::bitSelect(held > -126.0f, held, -126.0f); // also turns NaN into −126
    // a = n + f with n the nearest whole number and |f| ≤ 0.5.
    const float shifted = a + 0.5f;
    int n = static_cast<int>(shifted);
    n -= static_cast<float>(n) > shifted ? 1 : 0;
    const float f = a - static_cast<float>(n);
    const float p = (((((1.535336188319500e-4f * f + 1.339887440266574e-3f) * f + 9.618437357674640e-3f) * f
                       + 5.550332471162809e-2f) * f + 2.402264791363012e-1f) * f + 6.931472028550421e-1f) * f + 1.0f;
    return std::bit_cast<float>(std::bit_cast<std::int32_t>(p) + static_cast<std::int32_t>(static_cast<std::uint32_t>(n) << 23));
}

// tan(x) for |x| below a million radians.
inline float fastTan(float x) noexcept
{
    const float m = std::abs(x);
    const float a = bvx::bitSelect(m < 1.0e6f, m, 1.0e6f);
    int j = static_cast<int>(a * 1.27323954473516f); // the octant, 4 / π per radian
    j += j & 1;                                         // to the nearest even octant
    const float y = static_cast<float>(j);
    const float r = ((a - y * 0.78515625f) - y * 2.4187564849853515625e-4f) - y * 3.77489497744594108e-8f;
    const float z = r * r;
    const float t = (((((9.38540185543e-3f * z + 3.11992232697e-3f) * z + 2.44301354525e-2f) * z + 5.34112807005e-2f) * z
                      + 1.33387994085e-1f) * z + 3.33331568548e-1f) * z * r + r;
    // In the odd quarter turns tan is −1 / tan of the reduced angle.
    const float value = bvx::bitSelect((j & 2) != 0, -1.0f / t, t);
    // tan(−x) = −tan(x): carry the sign bit of x across.
    const std::int32_t sign = std::bit_cast<std::int32_t>(x) & static_cast<std::int32_t>(0x80000000u);
    return std::bit_cast<float>(std::bit_cast<std::int32_t>(value) ^ sign);
}
} // namespace bvx
