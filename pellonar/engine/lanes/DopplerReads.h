// Consecutive reads of a Doppler line (see DopplerLine.h), per Highway build, in
// pln::lanes::HWY_NAMESPACE: written once over a descriptor, for groups of four, eight or sixteen
// samples. Include it after <hwy/highway.h> in a file built through foreach_target.h (see
// Targets.h), outside any namespace.
//
// A read of `hn::Lanes(d)` samples: lane k is the sample whose push left the write index at
// `writeAfterFirst + k`, read `delay[k]` samples back (delay 1 is that sample itself), exactly as
// DopplerLine::readOne reads it. A group of eight is read with `hn::CappedTag<float, 8>`, which
// holds eight lanes where a vector holds eight (AVX2, AVX-512) and fewer in narrower builds (four
// with NEON, one in the scalar baseline GCC 12 builds): there the caller reads the group a vector
// at a time, the part from lane j on from `writeAfterFirst + j` with delays j.. (a loop over the
// group in steps of hn::Lanes(d), as readLineInto below). Sixteen: `hn::FixedTag<float, 16>`
// (AVX-512 builds), the same type as `hn::CappedTag<float, 16>` there.
#if defined(PLN_DOPPLER_READS_TOGGLE) == defined(HWY_TARGET_TOGGLE)
#ifdef PLN_DOPPLER_READS_TOGGLE
#undef PLN_DOPPLER_READS_TOGGLE
#else
#define PLN_DOPPLER_READS_TOGGLE
#endif

#include <hwy/highway.h>

#include "pellonar/engine/DopplerLine.h"

#include <cstddef>

HWY_BEFORE_NAMESPACE();
namespace pln::lanes::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// The interpolation's cubic in the fraction f from its four coefficients (see DopplerLine).
template <class V>
HWY_INLINE V dopplerCubic(V c0, V c1, V c2, V c3, V f)
{
    return c0 + f * (c1 + f * (c2 + f * c3));
}

// The cubic of lanes whose taps start at consecutive slots from `slot` on.
template <class D>
HWY_INLINE hn::Vec<D> cubicFrom(D d, const tvq::DopplerLine::View& line, int slot, hn::Vec<D> f)
{
    return dopplerCubic(hn::LoadU(d, line.cubic[0] + slot), hn::LoadU(d, line.cubic[1] + slot),
                        hn::LoadU(d, line.cubic[2] + slot), hn::LoadU(d, line.cubic[3] + slot), f);
}

// Lanes whose delays round up to `upper` or `upper - 1` (a group crossing one whole sample, the
// larger at one end, as the delays drift): those of the smaller one take their cubics a slot
// later, from the same two loads. Needs `upper` >= 4.
template <class D>
HWY_INLINE hn::Vec<D> cubicAcrossOne(D d, const tvq::DopplerLine::View& line, int writeAfterFirst, int upper,
                                     hn::Mask<D> atUpper, hn::Vec<D> f)
{
    const int slot = (writeAfterFirst - 1 - upper) & line.mask;
    return dopplerCubic(hn::IfThenElse(atUpper, hn::LoadU(d, line.cubic[0] + slot), hn::LoadU(d, line.cubic[0] + slot + 1)),
                        hn::IfThenElse(atUpper, hn::LoadU(d, line.cubic[1] + slot), hn::LoadU(d, line.cubic[1] + slot + 1)),
                        hn::IfThenElse(atUpper, hn::LoadU(d, line.cubic[2] + slot), hn::LoadU(d, line.cubic[2] + slot + 1)),
                        hn::IfThenElse(atUpper, hn::LoadU(d, line.cubic[3] + slot), hn::LoadU(d, line.cubic[3] + slot + 1)), f);
}

// The whole sample at or above `delay`: the interpolation runs from it toward the newer one.
HWY_INLINE int wholeSampleAbove(float delay)
{
    const int truncated = static_cast<int>(delay);
    return truncated + (static_cast<float>(truncated) < delay ? 1 : 0);
}

// The last lane, taken from the upper halves down to a 128-bit part (which one instruction reads).
template <class D>
HWY_INLINE hn::TFromD<D> lastLane(D d, hn::Vec<D> v)
{
#if HWY_TARGET != HWY_SCALAR
    if constexpr (hn::MaxLanes(D()) * sizeof(hn::TFromD<D>) > 16)
    {
        const hn::Half<D> dh;
        return lastLane(dh, hn::UpperHalf(dh, v));
    }
    else
#endif
        return hn::ExtractLane(v, hn::Lanes(d) - 1);
}

// The first lane's and the last's larger value.
template <class D>
HWY_INLINE hn::TFromD<D> upperEnd(D d, hn::Vec<D> v)
{
    const hn::TFromD<D> first = hn::GetLane(v), last = lastLane(d, v);
    return first < last ? last : first;
}

// The reads whose delays do not all round up alike. Static, as the rest is inlined: every file
// that reads gets its own copy, built with its own options, rather than one picked by the linker.
template <class D, class DI = hn::RebindToSigned<D>>
static HWY_NOINLINE hn::Vec<D> readApart(D d, const tvq::DopplerLine::View& line, int writeAfterFirst,
                                         hn::VecArg<hn::Vec<DI>> above, hn::VecArg<hn::Vec<D>> f)
{
    const DI di;
    const int upper = upperEnd(di, above);
    const hn::Mask<DI> atUpper = hn::Eq(above, hn::Set(di, upper));
    if (upper >= 4 && hn::AllTrue(di, hn::Or(atUpper, hn::Eq(above, hn::Set(di, upper - 1))))) [[likely]]
        return cubicAcrossOne(d, line, writeAfterFirst, upper, hn::RebindMask(d, atUpper), f);
    if (hn::AllFalse(di, hn::Lt(above, hn::Set(di, 3))))
    {
        // Each lane's cubic from its own slot.
        const hn::Vec<DI> slot = hn::And(hn::Sub(hn::Iota(di, writeAfterFirst - 1), above), hn::Set(di, line.mask));
        return dopplerCubic(hn::GatherIndex(d, line.cubic[0], slot), hn::GatherIndex(d, line.cubic[1], slot),
                            hn::GatherIndex(d, line.cubic[2], slot), hn::GatherIndex(d, line.cubic[3], slot), f);
    }
    // Some delays under 3 samples: lane by lane.
    constexpr std::size_t kMost = hn::MaxLanes(D());
    HWY_ALIGN int aboves[kMost];
    HWY_ALIGN float fractions[kMost], out[kMost];
    hn::Store(above, di, aboves);
    hn::Store(f, d, fractions);
    for (std::size_t k = 0; k < hn::Lanes(d); ++k)
        out[k] = tvq::DopplerLine::readOne(line, writeAfterFirst + static_cast<int>(k), aboves[k], fractions[k]);
    return hn::Load(d, out);
}

// Consecutive reads, lane k as DopplerLine::readOne reads the sample whose push left the write
// index at `writeAfterFirst + k`, `delay[k]` samples back. Nearly always the delays round up to one
// whole sample (plain loads of the cubics); a group of sixteen often crosses one, which it reads
// with one blend of two loads per coefficient before it tries anything slower.
template <class D>
HWY_INLINE hn::Vec<D> readLine(D d, const tvq::DopplerLine::View& line, int writeAfterFirst, hn::Vec<D> delay)
{
    if constexpr (hn::MaxLanes(D()) == 1)
    {
        // One lane (the scalar baseline build): the plain read, without the group's tests.
        const float x = hn::GetLane(delay);
        const int above = wholeSampleAbove(x);
        return hn::Set(d, tvq::DopplerLine::readOne(line, writeAfterFirst, above, static_cast<float>(above) - x));
    }
    // The whole sample at or above each delay (as a float, exactly): the interpolation runs from it
    // toward the newer one.
    const hn::Vec<D> above = hn::Ceil(delay);
    const hn::Vec<D> f = above - delay;
    if constexpr (hn::MaxLanes(D()) >= 16)
    {
        const float upper = upperEnd(d, above);
        const hn::Mask<D> atUpper = hn::Eq(above, hn::Set(d, upper));
        if (upper >= 4.0f && hn::AllTrue(d, hn::Or(atUpper, hn::Eq(above, hn::Set(d, upper - 1.0f))))) [[likely]]
            return cubicAcrossOne(d, line, writeAfterFirst, static_cast<int>(upper), atUpper, f);
    }
    else
    {
        const float first = hn::GetLane(above);
        if (first >= 3.0f && hn::AllTrue(d, hn::Eq(above, hn::Set(d, first)))) [[likely]]
            return cubicFrom(d, line, (writeAfterFirst - 1 - static_cast<int>(first)) & line.mask, f);
    }
    return readApart(d, line, writeAfterFirst, hn::ConvertTo(hn::RebindToSigned<D>(), above), f);
}

// The interpolation's coefficients (see DopplerLine) for the taps a, b, c, e.
template <class V>
struct DopplerCoefficients
{
    V c0, c1, c2, c3;
};

template <class D, class V = hn::Vec<D>>
HWY_INLINE DopplerCoefficients<V> coefficientsOf(D d, V a, V b, V c, V e)
{
    const V half = hn::Set(d, 0.5f);
    return {b, half * (c - a), a - hn::Set(d, 2.5f) * b + hn::Set(d, 2.0f) * c - half * e,
            half * (e - a) + hn::Set(d, 1.5f) * (b - c)};
}

// The coefficients of consecutive slots from the taps from `t` on.
template <class D>
HWY_INLINE DopplerCoefficients<hn::Vec<D>> coefficientsAt(D d, const float* t)
{
    return coefficientsOf(d, hn::LoadU(d, t), hn::LoadU(d, t + 1), hn::LoadU(d, t + 2), hn::LoadU(d, t + 3));
}

// Consecutive reads at one delay of at least 3 samples, from the taps themselves (for a line kept
// without cubics): the same cubic, taken from the four taps.
template <class D>
HWY_INLINE hn::Vec<D> readAtOneDelay(D d, const tvq::DopplerLine::View& line, int writeAfterFirst, float delay)
{
    const int above = wholeSampleAbove(delay);
    const auto c = coefficientsAt(d, line.taps + ((writeAfterFirst - 1 - above) & line.mask));
    return dopplerCubic(c.c0, c.c1, c.c2, c.c3, hn::Set(d, static_cast<float>(above) - delay));
}

// `count` consecutive reads into `out`, hn::Lanes(d) at a time (`count` a multiple of it).
template <class D>
HWY_INLINE void readLineInto(D d, const tvq::DopplerLine::View& line, int writeAfterFirst, const float* delays,
                             float* out, int count)
{
    const int step = static_cast<int>(hn::Lanes(d));
    for (int k = 0; k < count; k += step)
        hn::StoreU(readLine(d, line, writeAfterFirst + k, hn::LoadU(d, delays + k)), d, out + k);
}

} // namespace pln::lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

// The group reads over lanes/GroupLanes.h's `Wide`, for kernels not yet written over a descriptor:
// in tvq::HWY_NAMESPACE::eight and, in the AVX-512 builds, ::sixteen.
#if defined(PLN_EIGHT_IN_ONE)
namespace tvq::HWY_NAMESPACE::eight
{
#include "pellonar/engine/lanes/DopplerLanes.inc"
} // namespace tvq::HWY_NAMESPACE::eight

#if PLN_SIXTEEN_LANES
namespace tvq::HWY_NAMESPACE::sixteen
{
#include "pellonar/engine/lanes/DopplerLanes.inc"
} // namespace tvq::HWY_NAMESPACE::sixteen
#endif
#endif

#endif // PLN_DOPPLER_READS_TOGGLE
