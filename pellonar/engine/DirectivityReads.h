// Directivity tables read a vector of cosines at a time, per Highway build: include it after
// <hwy/highway.h> in a file built through foreach_target.h (see lanes/Targets.h). Written once over
// a descriptor of one to sixteen float lanes, in tvq::HWY_NAMESPACE; every lane reads exactly what
// DirectivityTable::at and DrumDirectivity::at read.
#if defined(PLN_DIRECTIVITY_READS_TOGGLE) == defined(HWY_TARGET_TOGGLE)
#ifdef PLN_DIRECTIVITY_READS_TOGGLE
#undef PLN_DIRECTIVITY_READS_TOGGLE
#else
#define PLN_DIRECTIVITY_READS_TOGGLE
#endif

#include <hwy/highway.h>

#include "pellonar/engine/DirectivityTable.h"
#include "pellonar/engine/lanes/LaneOps.h"
#include "pellonar/engine/lanes/WholeLanes.h"

HWY_BEFORE_NAMESPACE();
namespace tvq::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
namespace lanes = pln::lanes::HWY_NAMESPACE;

// Where cosines fall in a directivity table: at (c + 1)/2*256 (which is (c + 1)*128 exactly),
// clamped to 0..256 (NaN lands on 0), the entry below (at most 255) and the fraction toward the
// next.
template <class D>
struct Place
{
    hn::Vec<hn::RebindToSigned<D>> index;
    hn::Vec<D> position;
    hn::Vec<D> fraction;
};

template <class D, class V = hn::Vec<D>>
HWY_INLINE Place<D> place(D d, V c)
{
    constexpr auto kSteps = static_cast<float>(DirectivityTable::kSteps);
    const V scaled = (c + hn::Set(d, 1.0f)) * hn::Set(d, 0.5f * kSteps);
    const V position = lanes::minOf(lanes::maxOf(hn::Zero(d), scaled), hn::Set(d, kSteps));
    const auto below = lanes::truncated(d, lanes::minOf(position, hn::Set(d, kSteps - 1.0f)));
    return {below.integer, position, position - below.value};
}

// A table read at a place, linearly interpolated. The cosines of neighbouring samples move by a
// fraction of a table step per sample, so the group's entries mostly lie within a few of the first
// lane's: then one load of that stretch of the table and one lane permutation fetch them (the
// table is padded for it), else each lane's own.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V tableAt(D d, const DirectivityTable& table, const Place<D>& p)
{
    const hn::RebindToSigned<D> di;
    constexpr int kWidth = static_cast<int>(hn::MaxLanes(D()));
    constexpr int kBelow = kWidth >= 8 ? DirectivityTable::kWindowBefore : 1;
    static_assert(kBelow <= DirectivityTable::kWindowBefore && kWidth <= 16);
    const float* entries = table.windowEntries.data() + DirectivityTable::kWindowBefore;
    const float* steps = table.windowSteps.data() + DirectivityTable::kWindowBefore;
    V entry, step;
    if constexpr (kWidth == 1)
    {
        entry = hn::GatherIndex(d, entries, p.index);
        step = hn::GatherIndex(d, steps, p.index);
        return entry + step * p.fraction;
    }
    const int lowest = hn::GetLane(p.index) - kBelow;
    const auto offset = hn::Sub(p.index, hn::Set(di, lowest));
    if (hn::AllTrue(di, hn::Eq(hn::And(offset, hn::Set(di, ~(kWidth - 1))), hn::Zero(di)))) [[likely]]
    {
        const auto lanes = hn::IndicesFromVec(d, offset);
        entry = hn::TableLookupLanes(hn::LoadU(d, entries + lowest), lanes);
        step = hn::TableLookupLanes(hn::LoadU(d, steps + lowest), lanes);
    }
    else
    {
        entry = hn::GatherIndex(d, entries, p.index);
        step = hn::GatherIndex(d, steps, p.index);
    }
    return entry + step * p.fraction;
}

// The drum tables hold the straight line 0.4 + 0.6*u (u = i/256, entry 256 is 1 = 0.4 + 0.6), so
// reading them between two entries gives that line: 0.4 + 0.6/256 * position.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V drumGainAt(D d, const Place<D>& p)
{
    return hn::Set(d, DrumDirectivity::kFloor) + p.position * hn::Set(d, DrumDirectivity::kPerStep);
}

} // namespace tvq::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif // PLN_DIRECTIVITY_READS_TOGGLE
