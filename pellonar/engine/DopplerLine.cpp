// The Doppler line's pushes and reads are built once per processor family (see lanes/Targets.h):
// this file is compiled again for each; the part under HWY_ONCE only once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/DopplerLine.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "DopplerLine.h"

#include "lanes/FloatLanes.h"

#include <algorithm>
#include <cstring>

HWY_BEFORE_NAMESPACE();
#include "lanes/GroupLanes.h"
#include "lanes/DopplerReads.h"
namespace tvq::HWY_NAMESPACE
{
void readEightOf(const DopplerLine::View& line, int writeAfterFirst, const float* delays, float* out)
{
    eight::store(out, eight::readLine(line, writeAfterFirst, eight::load(delays)));
}

void readSixteenOf(const DopplerLine::View& line, int writeAfterFirst, const float* delays, float* out)
{
#if PLN_SIXTEEN_LANES
    sixteen::store(out, sixteen::readLine(line, writeAfterFirst, sixteen::load(delays)));
#else
    readEightOf(line, writeAfterFirst, delays, out);
    readEightOf(line, writeAfterFirst + kWide, delays + kWide, out + kWide);
#endif
}

#if PLN_SIXTEEN_LANES
// Whole groups of sixteen that reach neither ring's end sixteen at a time (the same expressions as
// pushSamples in DopplerLanes.inc), anything else eight at a time.
void pushInto(const DopplerLine::Slots& line, int first, const float* x, int count)
{
    using sixteen::Wide;
    using sixteen::load;
    using sixteen::store;
    using sixteen::copyFloats;
    constexpr int kSixteen = sixteen::kWide;
    const int size = line.mask + 1;
    const int from = (first - 3) & line.mask;
    if (count % kSixteen != 0 || first + count > size || from + count > size || line.cubic[0] == nullptr)
    {
        eight::pushSamples(line, first, x, count);
        return;
    }
    for (int i = 0; i < count; i += kSixteen)
        store(line.taps + first + i, load(x + i));
    if (first < DopplerLine::kGuard)
        copyFloats(line.taps + size, line.taps, DopplerLine::kGuard);
    const float* t = line.taps + from;
    for (int i = 0; i < count; i += kSixteen)
    {
        const Wide a = load(t + i), b = load(t + i + 1), c = load(t + i + 2), e = load(t + i + 3);
        store(line.cubic[0] + from + i, b);
        store(line.cubic[1] + from + i, 0.5f * (c - a));
        store(line.cubic[2] + from + i, a - 2.5f * b + 2.0f * c - 0.5f * e);
        store(line.cubic[3] + from + i, 0.5f * (e - a) + 1.5f * (b - c));
    }
    if (from < DopplerLine::kGuard)
        for (float* c : line.cubic)
            copyFloats(c + size, c, DopplerLine::kGuard);
}
#else
void pushInto(const DopplerLine::Slots& line, int first, const float* x, int count)
{
    eight::pushSamples(line, first, x, count);
}
#endif
} // namespace tvq::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tvq
{
HWY_EXPORT(readEightOf);
HWY_EXPORT(readSixteenOf);
HWY_EXPORT(pushInto);

void DopplerLine::push(const float* x, int count)
{
    const auto cubicData = [this](std::size_t j) { return cubic[j].empty() ? nullptr : cubic[j].data(); };
    HWY_DYNAMIC_DISPATCH(pushInto)({buffer.data(), {cubicData(0), cubicData(1), cubicData(2), cubicData(3)}, mask}, write, x, count);
    write = (write + count) & mask;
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
