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
} // namespace

void DopplerLine::readEight(int writeAfterFirst, const float* delays, float* out) const
{
    readEightOf(view(), writeAfterFirst, delays, out);
}

} // namespace tvq
