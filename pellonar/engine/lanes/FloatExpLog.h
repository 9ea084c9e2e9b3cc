// exp and the natural logarithm of floats in lanes, for controls a float's precision carries (the
// squash's detector level in dB and its gain from the smoothed reduction): twice the lanes of the
// double forms in SaturatorLanes.h and shorter series. Plain multiplies and adds (no fused
// multiply-add; the engine is compiled with -ffp-contract=off), so every build rounds them alike.
// Both stay within two units in the last place of a float of the correctly rounded value;
// tests/pellonar/engine/FloatExpLogLanesTest.cpp measures them. Include it after <hwy/highway.h>
// in a file built through foreach_target.h (see Targets.h), or once in a file built for the
// static target.
#if defined(PLN_FLOAT_EXP_LOG_TOGGLE) == defined(HWY_TARGET_TOGGLE)
#ifdef PLN_FLOAT_EXP_LOG_TOGGLE
#undef PLN_FLOAT_EXP_LOG_TOGGLE
#else
#define PLN_FLOAT_EXP_LOG_TOGGLE
#endif

#include <hwy/highway.h>

#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace pln::lanes::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// exp(x) for -87 <= x <= 88 (callers clamp): x = k ln2 + r, |r| <= ln2/2, with k ln2 in two
// parts (k times the high part is exact), exp(r) by its minimax polynomial of degree 7, and 2^k
// placed in the exponent bits.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V floatExpOf(D d, V x)
{
    const hn::RebindToSigned<D> di;
    const V shift = hn::Set(d, 12582912.0f); // 1.5 * 2^23: adding it rounds to an integer
    const V shifted = x * hn::Set(d, 1.44269504088896341f) + shift;
    const V k = shifted - shift;
    const V r = (x - k * hn::Set(d, 0.693359375f)) - k * hn::Set(d, -2.12194440e-4f);
    const V z = r * r;
    const V p = ((((hn::Set(d, 1.9875691500e-4f) * r + hn::Set(d, 1.3981999507e-3f)) * r + hn::Set(d, 8.3334519073e-3f)) * r +
                  hn::Set(d, 4.1665795894e-2f)) * r + hn::Set(d, 1.6666665459e-1f)) * r + hn::Set(d, 5.0000001201e-1f);
    const V y = (p * z + r) + hn::Set(d, 1.0f);
    const auto bits = hn::ShiftLeft<23>(hn::BitCast(di, shifted) - hn::BitCast(di, shift) + hn::Set(di, 127));
    return y * hn::BitCast(d, bits);
}

// Natural logarithm of a positive normal float (+inf and NaN give themselves): x = 2^k m with m
// in [sqrt(1/2), sqrt(2)), log1p(m - 1) through s = f/(2 + f) and a series in s^2.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V floatLogOf(D d, V x)
{
    const hn::RebindToSigned<D> di;
    // Moving the bits by 1 - sqrt(1/2) carries into the exponent from sqrt(2) on.
    const auto bits = hn::BitCast(di, x) + hn::Set(di, 0x3f800000 - 0x3f3504f3);
    const V k = hn::ConvertTo(d, hn::ShiftRight<23>(bits) - hn::Set(di, 0x7f));
    const V f = hn::BitCast(d, hn::And(bits, hn::Set(di, 0x007fffff)) + hn::Set(di, 0x3f3504f3)) - hn::Set(d, 1.0f);
    const V s = f / (hn::Set(d, 2.0f) + f);
    const V z = s * s;
    const V w = z * z;
    const V even = w * (hn::Set(d, 0.40000972152f) + w * hn::Set(d, 0.24279078841f));
    const V odd = z * (hn::Set(d, 0.66666662693f) + w * hn::Set(d, 0.28498786688f));
    const V halfSquare = hn::Set(d, 0.5f) * f * f;
    const V y = (((s * (halfSquare + (odd + even)) + k * hn::Set(d, 9.0580006145e-06f)) - halfSquare) + f) +
                k * hn::Set(d, 6.9313812256e-01f);
    return hn::IfThenElse(hn::Lt(x, hn::Inf(d)), y, x);
}

} // namespace pln::lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif // PLN_FLOAT_EXP_LOG_TOGGLE
