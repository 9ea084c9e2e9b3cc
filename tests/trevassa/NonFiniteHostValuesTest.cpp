#include "TrevassaRig.h"

#include "support/BrokenHostValues.h"

#include <gtest/gtest.h>

namespace
{
struct HostValueCase
{
    const char* page;
    double sampleRate;
};

class TrevassaHostValues : public ::testing::TestWithParam<HostValueCase>
{
};

// Regression: a NaN drive or level of either tape deck or of the signal deck used to latch NaN in
// the decks for good, and a NaN output left some 1,850 NaN samples in the output ramp. Every
// parameter is sent every broken value for one block (then the value from before) on both pages,
// where the Easy page's macros and trims also feed the decks; no output sample may be anything
// but finite, not even in the block with the broken value.
TEST_P (TrevassaHostValues, NonFiniteParameterValuesNeverReachTheOutput)
{
    const auto [page, rate] = GetParam();
    trevassa_test::Rig rig;
    rig.set ("mode", juce::String (page) == "Easy" ? 0.0f : 1.0f);
    for (const char* id : { "l_drive", "r_drive", "s_drive" })
        rig.set (id, 40.0f);

    constexpr int block = 256;
    rig.prepare (rate, block);
    const auto& all = rig.processor.getParameters();
    const std::vector<juce::AudioProcessorParameter*> parameters (all.begin(), all.end());
    const auto result = cskl::test::walkBrokenHostValues (*rig.host, parameters, block,
                                                          cskl::test::BrokenHostValues::all(), true);
    EXPECT_EQ (result.firstFault, "");
    EXPECT_GT (result.lastBlocksRms, 1.0e-3);
}

INSTANTIATE_TEST_SUITE_P (BothPagesAtBothRates, TrevassaHostValues,
                          ::testing::Values (HostValueCase { "Easy", 44100.0 }, HostValueCase { "Pro", 44100.0 },
                                             HostValueCase { "Easy", 96000.0 }, HostValueCase { "Pro", 96000.0 }),
                          [] (const auto& test)
                          { return std::string (test.param.page) + "At" + std::to_string ((int) test.param.sampleRate); });
} // namespace
