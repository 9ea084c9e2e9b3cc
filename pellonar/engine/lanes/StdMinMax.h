// std::min and std::max lane by lane in one instruction where the processor's own minimum and
// maximum make exactly their choice, per Highway build: include it after <hwy/highway.h> in a file
// built through foreach_target.h (see Targets.h). They live in pln::lanes::HWY_NAMESPACE.
//
// x86's minps(x, y) gives x < y ? x : y and maxps(x, y) gives x > y ? x : y, the second operand
// for equal values and NaN; Highway's Min and Max on x86 are exactly those, so with the arguments
// swapped they are std::min and std::max (the first argument wins). Other processor families
// choose differently for NaN, so there they are LaneOps.h's compare and blend. Every build gives
// the same samples; on x86 a hot kernel saves the second instruction of every clamp.
#if defined(PLN_STD_MIN_MAX_TOGGLE) == defined(HWY_TARGET_TOGGLE)
#ifdef PLN_STD_MIN_MAX_TOGGLE
#undef PLN_STD_MIN_MAX_TOGGLE
#else
#define PLN_STD_MIN_MAX_TOGGLE
#endif

#include <hwy/highway.h>

#include "pellonar/engine/lanes/LaneOps.h"

HWY_BEFORE_NAMESPACE();
namespace pln::lanes::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// std::min(a, b) lane by lane.
template <class V>
HWY_INLINE V stdMin(V a, V b)
{
#if HWY_ARCH_X86 && HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
    return hn::Min(b, a);
#else
    return minOf(a, b);
#endif
}

// std::max(a, b) lane by lane.
template <class V>
HWY_INLINE V stdMax(V a, V b)
{
#if HWY_ARCH_X86 && HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
    return hn::Max(b, a);
#else
    return maxOf(a, b);
#endif
}

} // namespace pln::lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif // PLN_STD_MIN_MAX_TOGGLE
