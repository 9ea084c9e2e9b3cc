#pragma once

#include "FloatLanes.h"

#include <algorithm>

namespace pln::lanes
{

// tanh as an odd rational function of degree 13 over 6, clamped where it reaches its end value.
// Plain multiplies, adds and one division, so four lanes cost about what one library call does.
// Largest difference from the exact tanh: 4.1e-7 (near x = -5.83; about seven float steps near
// +-1); it is odd, exactly 0 at 0, and stays within -1..1.
namespace fastTanhDetail
{
inline constexpr float kEnd = 7.99881172180175781f; // beyond this the result no longer changes
inline constexpr float kNumerator[7] = {4.89352455891786e-03f,  6.37261928875436e-04f, 1.48572235717979e-05f,
                                        5.12229709037114e-08f,  -8.60467152213735e-11f, 2.00018790482477e-13f,
                                        -2.76076847742355e-16f};
inline constexpr float kDenominator[4] = {4.89352518554385e-03f, 2.26843463243900e-03f, 1.18534705686654e-04f,
                                          1.19825839466702e-06f};

template <typename T>
inline T rational(T x)
{
    const T x2 = x * x;
    T p = kNumerator[6] * x2 + kNumerator[5];
    p = p * x2 + kNumerator[4];
    p = p * x2 + kNumerator[3];
    p = p * x2 + kNumerator[2];
    p = p * x2 + kNumerator[1];
    p = p * x2 + kNumerator[0];
    T q = kDenominator[3] * x2 + kDenominator[2];
    q = q * x2 + kDenominator[1];
    q = q * x2 + kDenominator[0];
    return x * p / q;
}
} // namespace fastTanhDetail

inline float fastTanh(float x)
{
    return fastTanhDetail::rational(std::min(std::max(x, -fastTanhDetail::kEnd), fastTanhDetail::kEnd));
}

inline Lanes fastTanh(Lanes x)
{
    return fastTanhDetail::rational(clampLanes(x, splat(-fastTanhDetail::kEnd), splat(fastTanhDetail::kEnd)));
}

} // namespace pln::lanes
