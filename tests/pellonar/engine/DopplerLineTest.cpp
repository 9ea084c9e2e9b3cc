/*
 * Checks that reading four values at once gives exactly the floats that four single reads give,
 * for the delay line and for the directivity table. The delay line is checked once for each target
 * the processor can run.
 */
#include "pellonar/engine/CatmullRom.h"
#include "pellonar/engine/DirectivityTable.h"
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
        // 400 blocks of 32 samples take the 256-sample ring round 50 times.
        tvqtest::checkRingReads<4>(
            [](const tvq::DopplerLine& line, int writeAfterFirst, const float* delays, float* out) {
                line.readFour(writeAfterFirst, delays, out);
            },
            400, 3u);
    }
}

TEST(DirectivityTable, FourCosinesReadAsOneAtATime)
{
    tvq::DirectivityTable table;
    for (int i = 0; i <= tvq::DirectivityTable::kSteps; ++i)
        table.entries[static_cast<std::size_t>(i)] = static_cast<float>(0.6 + 0.4 * std::pow(i / 256.0, 1.3));
    // Sealing follows the loop, once every entry, the one at kSteps included, has its value.
    table.seal();
    // The sweep goes past -1 and 1 to cover cosines beyond the valid range.
    for (double c = -1.2; c <= 1.2; c += 1e-4)
    {
        const float cf = static_cast<float>(c);
        // The NaN lane passes only if both reads turn it into the same ordinary number, since NaN
        // never equals itself.
        const pln::lanes::Lanes cosines{cf, -cf, 0.5f * cf, std::nanf("")};
        const pln::lanes::Lanes got = table.at(tvq::DirectivityTable::place(cosines));
        for (int k = 0; k < pln::lanes::kLanes; ++k)
            ASSERT_EQ(got[k], table.at(cosines[k])) << cosines[k];
    }
}

} // namespace
