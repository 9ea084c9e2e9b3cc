// tanh as an odd rational function of degree 13 over 6, clamped where it reaches its end value.
// Plain multiplies, adds and one division, so a vector of them costs about what one library call
// does. Largest difference from the exact tanh: 4.1e-7 (near x = -5.83; about seven float steps
// near +-1); it is odd, exactly 0 at 0, and stays within -1..1.
//
// The scalar form, fastTanh(float), is in pln::lanes; the vector form, fastTanh(d, v) over a
// Highway descriptor, in pln::lanes::HWY_NAMESPACE for the build being compiled (include this
// header after <hwy/highway.h> in a file built through foreach_target.h, see Targets.h). Both do
// the same operations in the same order, so every lane rounds as the scalar form does.
#ifndef PLN_LANES_FAST_TANH_H
#define PLN_LANES_FAST_TANH_H

#include <algorithm>

namespace pln::lanes
{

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

} // namespace pln::lanes

#endif // PLN_LANES_FAST_TANH_H

#if defined(PLN_FAST_TANH_TOGGLE) == defined(HWY_TARGET_TOGGLE)
#ifdef PLN_FAST_TANH_TOGGLE
#undef PLN_FAST_TANH_TOGGLE
#else
#define PLN_FAST_TANH_TOGGLE
#endif

#include "LaneOps.h"

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace pln::lanes::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// The argument as fastTanh takes it: clamped to where the curve ends, as std::clamp does (a NaN
// stays NaN).
template <class D, class V = hn::Vec<D>>
HWY_INLINE V fastTanhArgument(D d, V x)
{
    return clampOf(x, hn::Set(d, -fastTanhDetail::kEnd), hn::Set(d, fastTanhDetail::kEnd));
}

// fastTanh lane by lane: the same clamp and rational function.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V fastTanh(D d, V x)
{
    using namespace fastTanhDetail;
    x = fastTanhArgument(d, x);
    const V x2 = x * x;
    V p = hn::Set(d, kNumerator[6]) * x2 + hn::Set(d, kNumerator[5]);
    p = p * x2 + hn::Set(d, kNumerator[4]);
    p = p * x2 + hn::Set(d, kNumerator[3]);
    p = p * x2 + hn::Set(d, kNumerator[2]);
    p = p * x2 + hn::Set(d, kNumerator[1]);
    p = p * x2 + hn::Set(d, kNumerator[0]);
    V q = hn::Set(d, kDenominator[3]) * x2 + hn::Set(d, kDenominator[2]);
    q = q * x2 + hn::Set(d, kDenominator[1]);
    q = q * x2 + hn::Set(d, kDenominator[0]);
    return x * p / q;
}

} // namespace pln::lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif // PLN_FAST_TANH_TOGGLE
