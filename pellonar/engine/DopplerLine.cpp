#include "DopplerLine.h"

namespace tvq
{
namespace
{
#if TVQ_WIDE_LANES
__attribute__((target("default"))) void readEightOf(const DopplerLine::View& line, int writeAfterFirst, const float* delays,
                                                     float* out)
{
    narrow::store(out, narrow::readLine(line, writeAfterFirst, narrow::load(delays)));
}

__attribute__((target("arch=x86-64-v3"))) void readEightOf(const DopplerLine::View& line, int writeAfterFirst,
                                                            const float* delays, float* out)
{
    if (narrowLanesOnly)
        narrow::store(out, narrow::readLine(line, writeAfterFirst, narrow::load(delays)));
    else
        wide::store(out, wide::readLine(line, writeAfterFirst, wide::load(delays)));
}
#else
void readEightOf(const DopplerLine::View& line, int writeAfterFirst, const float* delays, float* out)
{
    narrow::store(out, narrow::readLine(line, writeAfterFirst, narrow::load(delays)));
}
#endif
#if TVQ_WIDE_LANES
__attribute__((target("default"))) void pushInto(const DopplerLine::Slots& line, int first, const float* x, int count)
{
    narrow::pushSamples(line, first, x, count);
}

__attribute__((target("arch=x86-64-v3"))) void pushInto(const DopplerLine::Slots& line, int first, const float* x, int count)
{
    if (narrowLanesOnly)
        narrow::pushSamples(line, first, x, count);
    else
        wide::pushSamples(line, first, x, count);
}

// Whole groups of sixteen that reach neither ring's end sixteen at a time (the same expressions as
// pushSamples in DopplerLanes.inc), anything else as the wide build pushes it.
__attribute__((target("arch=x86-64-v4"))) void pushInto(const DopplerLine::Slots& line, int first, const float* x, int count)
{
    if (narrowLanesOnly)
    {
        narrow::pushSamples(line, first, x, count);
        return;
    }
    using widest::Wide;
    using widest::load;
    using widest::store;
    using widest::copyFloats;
    constexpr int kSixteen = widest::kWide;
    const int size = line.mask + 1;
    const int from = (first - 3) & line.mask;
    if (widestLanesOff || count % kSixteen != 0 || first + count > size || from + count > size || line.cubic[0] == nullptr)
    {
        wide::pushSamples(line, first, x, count);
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
    narrow::pushSamples(line, first, x, count);
}
#endif
} // namespace

void DopplerLine::push(const float* x, int count)
{
    const auto cubicData = [this](std::size_t j) { return cubic[j].empty() ? nullptr : cubic[j].data(); };
    pushInto({buffer.data(), {cubicData(0), cubicData(1), cubicData(2), cubicData(3)}, mask}, write, x, count);
    write = (write + count) & mask;
}

void DopplerLine::readEight(int writeAfterFirst, const float* delays, float* out) const
{
    readEightOf(view(), writeAfterFirst, delays, out);
}

} // namespace tvq
