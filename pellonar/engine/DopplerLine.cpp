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
