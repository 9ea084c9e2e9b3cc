#include "pellonar/engine/CatmullRom.h"
#include "DopplerRingCheck.h"
#include "support/HighwayTargets.h"

#include "pellonar/engine/DopplerLine.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

// The four-sample read against the plain ring read it replaces, in every build this processor runs.
TEST(DopplerLine, ReadsExactlyWhatARingReadSampleBySampleGives)
{
    for (const auto target : cskl::test::runnableTargets())
    {
        const cskl::test::ScopedTarget choice(target);
        tvqtest::checkRingReads<4>(
            [](const tvq::DopplerLine& line, int writeAfterFirst, const float* delays, float* out) {
                line.readFour(writeAfterFirst, delays, out);
            },
            400, 3u);
    }
}

} // namespace
