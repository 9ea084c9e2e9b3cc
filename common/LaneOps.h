// std::min, std::max and std::clamp lane by lane, per Highway build: include it after
// <hwy/highway.h> in a file built through foreach_target.h. They live in
// cskl::lanes::HWY_NAMESPACE.
#if defined(CSKL_LANE_OPS_TOGGLE) == defined(HWY_TARGET_TOGGLE)
#ifdef CSKL_LANE_OPS_TOGGLE
#undef CSKL_LANE_OPS_TOGGLE
#else
#define CSKL_LANE_OPS_TOGGLE
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace cskl::lanes::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// std::min and std::max lane by lane, with their choice for equal values and NaN (the first
// argument wins): Highway's Min and Max leave that choice to each processor family, and every
// build must give the same samples. x86's minps(x, y) is x < y ? x : y and maxps(x, y) is
// x > y ? x : y, and Highway's Min and Max there are exactly those, so with the arguments swapped
// they are std::min and std::max in one instruction (a hot clamp saves one per bound); elsewhere
// a compare and a blend.
template <class V>
HWY_INLINE V minOf(V a, V b)
{
#if HWY_ARCH_X86 && HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
    return hn::Min(b, a);
#else
    return hn::IfThenElse(hn::Lt(b, a), b, a);
#endif
}

template <class V>
HWY_INLINE V maxOf(V a, V b)
{
#if HWY_ARCH_X86 && HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
    return hn::Max(b, a);
#else
    return hn::IfThenElse(hn::Lt(a, b), b, a);
#endif
}

// std::clamp's order: the floor first, then the ceiling.
template <class V>
HWY_INLINE V clampOf(V x, V lo, V hi)
{
    return minOf(maxOf(x, lo), hi);
}

} // namespace cskl::lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif // CSKL_LANE_OPS_TOGGLE
