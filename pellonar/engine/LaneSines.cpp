// Built once per processor family (see lanes/Targets.h); the dispatching function only once.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so it must change when the
// file is moved or renamed.
#define HWY_TARGET_INCLUDE "pellonar/engine/LaneSines.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "LaneSines.h"

#include "lanes/DoubleSines.h"
#include "lanes/SaturatorLanes.h" // acrossDoubles

#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace pln::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

void laneSinesOrCosines(const double* angle, const bool* cosine, double* out, int count)
{
    lanes::HWY_NAMESPACE::acrossDoubles(count, [&](auto d, int i) HWY_ATTR {
        const hn::RebindToUnsigned<decltype(d)> du;
        // Starts at zero, so a null `cosine` leaves sines in all lanes. The flags are widened to
        // 64 bits to match the double lanes, and the aligned load below needs HWY_ALIGN.
        HWY_ALIGN std::uint64_t choice[HWY_MAX_BYTES / sizeof(double)] = {};
        if (cosine != nullptr)
            for (std::size_t j = 0; j < hn::Lanes(d); ++j)
                choice[j] = cosine[static_cast<std::size_t>(i) + j] ? 1u : 0u;
        // Flags 1, 0, 0, 1 in four lanes select the cosine in lanes 0 and 3.
        const auto isCosine = hn::RebindMask(d, hn::Eq(hn::Load(du, choice), hn::Set(du, 1u)));
        hn::StoreU(lanes::HWY_NAMESPACE::sineOrCosineLanes(d, hn::LoadU(d, angle + i), isCosine), d, out + i);
    });
}
} // namespace pln::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pln
{
HWY_EXPORT(laneSinesOrCosines);

void laneSinesOrCosines(const double* angle, const bool* cosine, double* out, int count)
{
    // Picks the build from the table that HWY_EXPORT made, by the processor found at run time.
    HWY_DYNAMIC_DISPATCH(laneSinesOrCosines)(angle, cosine, out, count);
}
} // namespace pln
#endif
