// Lanes rounded toward zero, as floats and as integers, per Highway build: include it after
// <hwy/highway.h> in a file built through foreach_target.h (see Targets.h). It lives in
// pln::lanes::HWY_NAMESPACE.
//
// For values under 2^22 in magnitude this is what a scalar cast to int (and back) gives. It takes
// one rounding and one exact addition: Highway's ConvertTo also mends the lanes that overflow an
// int, four more instructions on x86 that a value known to be small does not need.
#if defined(PLN_WHOLE_LANES_TOGGLE) == defined(HWY_TARGET_TOGGLE)
#ifdef PLN_WHOLE_LANES_TOGGLE
#undef PLN_WHOLE_LANES_TOGGLE
#else
#define PLN_WHOLE_LANES_TOGGLE
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace pln::lanes::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

template <class D>
struct WholeLanes
{
    hn::Vec<D> value;                        // as floats
    hn::Vec<hn::RebindToSigned<D>> integer; // as ints
};

// `x` rounded toward zero, for |x| < 2^22: 1.5*2^23 plus a whole number that small is exact, and
// its low bits are the number as a two's-complement int.
template <class D>
HWY_INLINE WholeLanes<D> truncated(D d, hn::Vec<D> x)
{
    const hn::RebindToSigned<D> di;
    const hn::Vec<D> whole = hn::Trunc(x);
    const hn::Vec<D> offset = hn::Set(d, 12582912.0f);
    return {whole, hn::Sub(hn::BitCast(di, hn::Add(whole, offset)), hn::BitCast(di, offset))};
}

} // namespace pln::lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif // PLN_WHOLE_LANES_TOGGLE
