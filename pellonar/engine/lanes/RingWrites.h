// Short copies and writes into a ring with a guard copy past its end, per Highway build: include
// it after <hwy/highway.h> in a file built through foreach_target.h (see Targets.h). It lives in
// pln::lanes::HWY_NAMESPACE.
#if defined(PLN_RING_WRITES_TOGGLE) == defined(HWY_TARGET_TOGGLE)
#ifdef PLN_RING_WRITES_TOGGLE
#undef PLN_RING_WRITES_TOGGLE
#else
#define PLN_RING_WRITES_TOGGLE
#endif

#include <hwy/highway.h>

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace pln::lanes::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// `count` floats (a few dozen at most) from `from` to `to`, a vector at a time: cheaper than a
// call to the library, which the compiler would otherwise make.
template <class D>
HWY_INLINE void copyFloats(D d, float* to, const float* from, int count)
{
    const int step = static_cast<int>(hn::Lanes(d));
    int n = 0;
    for (; n + step <= count; n += step)
        hn::StoreU(hn::LoadU(d, from + n), d, to + n);
    for (; n < count; ++n)
        to[n] = from[n];
}

// `count` values into a ring of mask + 1 slots from the slot `first` on, the ring's first `guard`
// slots copied past its end (where reads that run over the end find them).
template <class D>
HWY_INLINE void writeRing(D d, float* ring, int mask, int first, const float* values, int count, int guard)
{
    const int size = mask + 1;
    const int straight = std::min(count, size - first);
    copyFloats(d, ring + first, values, straight);
    copyFloats(d, ring, values + straight, count - straight);
    if (first < guard || straight < count)
        copyFloats(d, ring + size, ring, guard);
}

} // namespace pln::lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif // PLN_RING_WRITES_TOGGLE
