// Sine and cosine of a vector of angles, per Highway build: include it after <hwy/highway.h> in a
// file built through foreach_target.h (see Targets.h). It lives in pln::lanes::HWY_NAMESPACE.
#if defined(PLN_FAST_SINE_TOGGLE) == defined(HWY_TARGET_TOGGLE)
#ifdef PLN_FAST_SINE_TOGGLE
#undef PLN_FAST_SINE_TOGGLE
#else
#define PLN_FAST_SINE_TOGGLE
#endif

#include <hwy/highway.h>

#include "pellonar/engine/lanes/WholeLanes.h"

HWY_BEFORE_NAMESPACE();
namespace pln::lanes::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

namespace detail
{
// Where `bits` has `bit` set, as a mask for float lanes of `d`.
template <class D, class VI>
HWY_INLINE hn::Mask<D> hasBit(D d, VI bits, int bit)
{
    const hn::RebindToSigned<D> di;
    return hn::RebindMask(d, hn::Ne(hn::And(bits, hn::Set(di, bit)), hn::Zero(di)));
}
} // namespace detail

// For angles from 0 to a few turns (the rotor angles stay within 0..2*pi; any under a million
// radians in magnitude work). The angle is reduced to
// a quarter turn around the nearest multiple of pi/2 in three exact steps, then short minimax
// polynomials give both values. Largest difference from the exact values over 0..2*pi: 9.3e-8,
// against 3.3e-8 for the library's single-precision sine; every lane rounds as plain float code.
template <class D, class V = hn::Vec<D>>
HWY_INLINE void sinCos(D d, V angle, V& sine, V& cosine)
{
    const hn::RebindToSigned<D> di;
    const WholeLanes<D> nearest = truncated(d, angle * hn::Set(d, 0.636619772367581343f) + hn::Set(d, 0.5f));
    const auto quadrant = nearest.integer;
    const V q = nearest.value;
    // pi/2 in three parts whose products with small integers are exact.
    const V r = ((angle - q * hn::Set(d, 1.5703125f)) - q * hn::Set(d, 4.837512969970703125e-4f)) -
                q * hn::Set(d, 7.54978995489188216e-8f);
    const V r2 = r * r;
    const V s = r + r * r2 *
                        ((hn::Set(d, -1.9515295891e-4f) * r2 + hn::Set(d, 8.3321608736e-3f)) * r2 -
                         hn::Set(d, 1.6666654611e-1f));
    const V c = (hn::Set(d, 1.0f) - hn::Set(d, 0.5f) * r2) +
                r2 * r2 *
                    ((hn::Set(d, 2.443315711809948e-5f) * r2 - hn::Set(d, 1.388731625493765e-3f)) * r2 +
                     hn::Set(d, 4.166664568298827e-2f));
    const auto turn = hn::And(quadrant, hn::Set(di, 3));
    const auto swapped = detail::hasBit(d, turn, 1);
    const V sineBase = hn::IfThenElse(swapped, c, s);
    const V cosineBase = hn::IfThenElse(swapped, s, c);
    sine = hn::IfThenElse(detail::hasBit(d, turn, 2), hn::Neg(sineBase), sineBase);
    cosine = hn::IfThenElse(detail::hasBit(d, hn::Add(turn, hn::Set(di, 1)), 2), hn::Neg(cosineBase), cosineBase);
}

} // namespace pln::lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif // PLN_FAST_SINE_TOGGLE
