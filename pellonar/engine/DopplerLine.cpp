// The Doppler line's pushes and reads are built once per processor family (see lanes/Targets.h):
// this file is compiled again for each; the part under HWY_ONCE only once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/DopplerLine.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "DopplerLine.h"

#include "lanes/DopplerReads.h"
#include "lanes/RingWrites.h"

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace tvq::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
namespace lanes = pln::lanes::HWY_NAMESPACE;

void readFourOf(const DopplerLine::View& line, int writeAfterFirst, const float* delays, float* out)
{
    lanes::readLineInto(hn::CappedTag<float, 4>(), line, writeAfterFirst, delays, out, 4);
}

void readEightOf(const DopplerLine::View& line, int writeAfterFirst, const float* delays, float* out)
{
    lanes::readLineInto(hn::CappedTag<float, 8>(), line, writeAfterFirst, delays, out, 8);
}

void readSixteenOf(const DopplerLine::View& line, int writeAfterFirst, const float* delays, float* out)
{
    lanes::readLineInto(hn::CappedTag<float, 16>(), line, writeAfterFirst, delays, out, 16);
}

// The coefficients of `count` slots (rounded up to whole vectors) from the taps from `t` on.
template <class D>
HWY_INLINE void storeCoefficients(D d, const float* t, const std::array<float*, 4>& cubic, int count)
{
    const int step = static_cast<int>(hn::Lanes(d));
    for (int i = 0; i < count; i += step)
    {
        const auto c = lanes::coefficientsAt(d, t + i);
        hn::StoreU(c.c0, d, cubic[0] + i);
        hn::StoreU(c.c1, d, cubic[1] + i);
        hn::StoreU(c.c2, d, cubic[2] + i);
        hn::StoreU(c.c3, d, cubic[3] + i);
    }
}

// The coefficients of `count` slots (whole vectors of at least four) whose taps are the three
// samples in lanes 0..2 of `before` and then x[0], x[1], ...: taken from `x` itself rather than
// from the ring, whose fresh stores a wide load could not take over until they reach the cache.
template <class D>
HWY_INLINE void storeCoefficientsOf(D d, hn::Vec<D> before, const float* x, const std::array<float*, 4>& cubic,
                                    int count)
{
    using V = hn::Vec<D>;
    const hn::RebindToSigned<D> di;
    const int step = static_cast<int>(hn::Lanes(d));
    // The first vector: tap k of lane j is before[j + k] while j + k < 3, else x[j + k - 3].
    const auto lane = hn::Iota(di, 0);
    const V fresh = hn::LoadU(d, x);
    const auto tapOf = [&](int k) HWY_ATTR {
        const auto position = hn::Add(lane, hn::Set(di, k));
        const auto mask = hn::RebindMask(d, hn::Lt(position, hn::Set(di, 3)));
        const auto fromBefore = hn::IndicesFromVec(d, hn::Min(position, hn::Set(di, step - 1)));
        const auto fromFresh = hn::IndicesFromVec(d, hn::Max(hn::Sub(position, hn::Set(di, 3)), hn::Zero(di)));
        return hn::IfThenElse(mask, hn::TableLookupLanes(before, fromBefore), hn::TableLookupLanes(fresh, fromFresh));
    };
    const auto c = lanes::coefficientsOf(d, tapOf(0), tapOf(1), tapOf(2), fresh);
    hn::StoreU(c.c0, d, cubic[0]);
    hn::StoreU(c.c1, d, cubic[1]);
    hn::StoreU(c.c2, d, cubic[2]);
    hn::StoreU(c.c3, d, cubic[3]);
    for (int i = step; i < count; i += step)
    {
        const auto rest = lanes::coefficientsAt(d, x + i - 3);
        hn::StoreU(rest.c0, d, cubic[0] + i);
        hn::StoreU(rest.c1, d, cubic[1] + i);
        hn::StoreU(rest.c2, d, cubic[2] + i);
        hn::StoreU(rest.c3, d, cubic[3] + i);
    }
}

// A push of `count` samples from the write index `first` on: the samples into the ring, then the
// cubics of the slots from three before `first` on, whose fourth tap has just arrived. The taps of
// a slot near the end run into the guard copy, which is written first.
template <class D>
HWY_INLINE void pushSamples(D d, const DopplerLine::Slots& line, int first, const float* x, int count)
{
    const int size = line.mask + 1;
    const int from = (first - 3) & line.mask;
    const bool straight = count % static_cast<int>(hn::Lanes(d)) == 0 && first + count <= size && from + count <= size;
    // Where the push reaches neither ring's end, the slot three before it holds the last three
    // samples pushed before (read before the ring is written; the guard allows the wide load).
    const hn::Vec<D> previous = straight ? hn::LoadU(d, line.taps + from) : hn::Zero(d);
    lanes::writeRing(d, line.taps, line.mask, first, x, count, DopplerLine::kGuard);
    if (line.cubic[0] == nullptr)
        return;
    if (straight) [[likely]]
    {
        // Whole vectors that reach neither ring's end: straight in.
        const std::array<float*, 4> at{line.cubic[0] + from, line.cubic[1] + from, line.cubic[2] + from, line.cubic[3] + from};
        if constexpr (hn::MaxLanes(D()) >= 4)
            storeCoefficientsOf(d, previous, x, at, count);
        else
            storeCoefficients(d, line.taps + from, at, count);
        if (from < DopplerLine::kGuard)
            for (float* c : line.cubic)
                lanes::copyFloats(d, c + size, c, DopplerLine::kGuard);
        return;
    }
    HWY_ALIGN float values[4][DopplerLine::kMaxPush + hn::MaxLanes(D())];
    const int before = std::min(count, size - from);
    storeCoefficients(d, line.taps + from, {values[0], values[1], values[2], values[3]}, before);
    storeCoefficients(d, line.taps, {values[0] + before, values[1] + before, values[2] + before, values[3] + before},
                      count - before);
    for (std::size_t j = 0; j < 4; ++j)
        lanes::writeRing(d, line.cubic[j], line.mask, from, values[j], count, DopplerLine::kGuard);
}

// Sixteen at a time where the vectors hold sixteen and the push is whole groups of sixteen, else
// eight (four) at a time.
void pushInto(const DopplerLine::Slots& line, int first, const float* x, int count)
{
    const hn::CappedTag<float, 16> sixteen;
    if (count % static_cast<int>(hn::Lanes(sixteen)) == 0)
        pushSamples(sixteen, line, first, x, count);
    else
        pushSamples(hn::CappedTag<float, 8>(), line, first, x, count);
}
} // namespace tvq::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tvq
{
HWY_EXPORT(readFourOf);
HWY_EXPORT(readEightOf);
HWY_EXPORT(readSixteenOf);
HWY_EXPORT(pushInto);

void DopplerLine::push(const float* x, int count)
{
    const auto cubicData = [this](std::size_t j) { return cubic[j].empty() ? nullptr : cubic[j].data(); };
    HWY_DYNAMIC_DISPATCH(pushInto)({buffer.data(), {cubicData(0), cubicData(1), cubicData(2), cubicData(3)}, mask}, write, x, count);
    write = (write + count) & mask;
}

void DopplerLine::readFour(int writeAfterFirst, const float* delays, float* out) const
{
    HWY_DYNAMIC_DISPATCH(readFourOf)(view(), writeAfterFirst, delays, out);
}

void DopplerLine::readEight(int writeAfterFirst, const float* delays, float* out) const
{
    HWY_DYNAMIC_DISPATCH(readEightOf)(view(), writeAfterFirst, delays, out);
}

void DopplerLine::readSixteen(int writeAfterFirst, const float* delays, float* out) const
{
    HWY_DYNAMIC_DISPATCH(readSixteenOf)(view(), writeAfterFirst, delays, out);
}

} // namespace tvq
#endif // HWY_ONCE
