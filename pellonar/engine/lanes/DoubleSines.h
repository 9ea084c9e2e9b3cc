// The sines of the modules' slow motions (wow, flutter, the echo's pan, the space's modulation) in
// double precision, written once over a Highway descriptor of doubles. Include it after
// <hwy/highway.h> in a file built through foreach_target.h (see Targets.h), or once in a file
// built for the static target.
#if defined(PLN_DOUBLE_SINES_TOGGLE) == defined(HWY_TARGET_TOGGLE)
#ifdef PLN_DOUBLE_SINES_TOGGLE
#undef PLN_DOUBLE_SINES_TOGGLE
#else
#define PLN_DOUBLE_SINES_TOGGLE
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace pln::lanes::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// sin x lane by lane for |x| up to about 1.6e6: x = k pi/2 + r with |r| <= pi/4 (pi/2 in three
// parts of 33 bits, so k times the first two is exact for |k| < 2^20), then the sine or cosine of
// r by the classic minimax polynomials (errors below one unit in the last place), chosen and signed
// by the quadrant k mod 4. Callers send larger or non-finite arguments elsewhere.
// Where `cosine` holds, a lane gives cos x instead: the same reduction, one quadrant further on
// (cos x = sin(x + pi/2)).
template <class D, class V = hn::Vec<D>>
HWY_INLINE V sineOrCosineLanes(D d, V x, hn::Mask<D> cosine)
{
    const hn::RebindToUnsigned<D> du;
    const V shift = hn::Set(d, 6755399441055744.0); // 1.5 * 2^52: adding it rounds to an integer
    const V shifted = x * hn::Set(d, 0.63661977236758134308) + shift; // 2/pi
    const V k = shifted - shift;
    // k in the low bits of `shifted`, one quadrant on for a cosine.
    const auto quadrant = hn::BitCast(du, shifted) + hn::IfThenElseZero(hn::RebindMask(du, cosine), hn::Set(du, 1u));
    const V r = ((x - k * hn::Set(d, 1.57079632673412561417e+00)) - k * hn::Set(d, 6.07710050630396597660e-11)) -
                k * hn::Set(d, 2.02226624871116645580e-21);

    const V z = r * r;
    const V s =
        r + (z * r) * (hn::Set(d, -1.66666666666666324348e-01) +
                       z * (hn::Set(d, 8.33333333332248946124e-03) +
                            z * (hn::Set(d, -1.98412698298579493134e-04) +
                                 z * (hn::Set(d, 2.75573137070700676789e-06) +
                                      z * (hn::Set(d, -2.50507602534068634195e-08) +
                                           z * hn::Set(d, 1.58969099521155010221e-10))))));
    const V one = hn::Set(d, 1.0);
    const V half = hn::Set(d, 0.5) * z;
    const V w = one - half;
    const V c =
        w + (((one - w) - half) +
             z * (z * (hn::Set(d, 4.16666666666666019037e-02) +
                       z * (hn::Set(d, -1.38888888888741095749e-03) +
                            z * (hn::Set(d, 2.48015872894767294178e-05) +
                                 z * (hn::Set(d, -2.75573143513906633035e-07) +
                                      z * (hn::Set(d, 2.08757232129817482790e-09) +
                                           z * hn::Set(d, -1.13596475577881948265e-11))))))));

    // Quadrants 1 and 3 take the cosine, 2 and 3 the negative.
    const auto odd = hn::RebindMask(d, hn::TestBit(quadrant, hn::Set(du, 1u)));
    const auto negative = hn::ShiftLeft<62>(hn::And(quadrant, hn::Set(du, 2u)));
    return hn::BitCast(d, hn::Xor(hn::BitCast(du, hn::IfThenElse(odd, c, s)), negative));
}

// sin x in every lane.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V sineLanes(D d, V x)
{
    return sineOrCosineLanes(d, x, hn::MaskFromVec(hn::Zero(d)));
}

} // namespace pln::lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif // PLN_DOUBLE_SINES_TOGGLE
