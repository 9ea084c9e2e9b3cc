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

// A push of `count` samples from the write index `first` on: the samples into the ring, then the
// cubics of the slots from three before `first` on, whose fourth tap has just arrived. The taps of
// a slot near the end run into the guard copy, which is written first.
template <class D>
HWY_INLINE void pushSamples(D d, const DopplerLine::Slots& line, int first, const float* x, int count)
{
    const int size = line.mask + 1;
    const int from = (first - 3) & line.mask;
    lanes::writeRing(d, line.taps, line.mask, first, x, count, DopplerLine::kGuard);
    if (line.cubic[0] == nullptr)
        return;
    if (count % static_cast<int>(hn::Lanes(d)) == 0 && first + count <= size && from + count <= size) [[likely]]
    {
        // Whole vectors that reach neither ring's end: straight in.
        storeCoefficients(d, line.taps + from, {line.cubic[0] + from, line.cubic[1] + from, line.cubic[2] + from, line.cubic[3] + from},
                          count);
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
