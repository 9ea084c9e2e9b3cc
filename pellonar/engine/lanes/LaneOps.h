// The engine's lane namespace takes std::min, std::max and std::clamp lane by lane from
// common/LaneOps.h (which the tape deck uses too). Include it as that file.
#if defined(PLN_LANE_OPS_TOGGLE) == defined(HWY_TARGET_TOGGLE)
#ifdef PLN_LANE_OPS_TOGGLE
#undef PLN_LANE_OPS_TOGGLE
#else
#define PLN_LANE_OPS_TOGGLE
#endif

#include "common/LaneOps.h"

namespace pln::lanes::HWY_NAMESPACE
{
using cskl::lanes::HWY_NAMESPACE::clampOf;
using cskl::lanes::HWY_NAMESPACE::maxOf;
using cskl::lanes::HWY_NAMESPACE::minOf;
} // namespace pln::lanes::HWY_NAMESPACE

#endif // PLN_LANE_OPS_TOGGLE
