#include "ProcessorForTests.h"

#include "support/BrokenHostValues.h"
#include "support/ExpectedAssertions.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
struct HostValueCase
{
    int module;
    double sampleRate;
};

class PellonarHostValues : public ::testing::TestWithParam<HostValueCase>
{
};

// Regression: a NaN or infinite value sent through setValue used to reach the engine, where
// `kaputt` or `input` made every later sample NaN, the mix and output ramps carried it for
// thousands of samples and the phase depth latched. A NaN song position or tempo overflowed the
// float-to-int conversions of the filter, pan, rotor and phase modules for good. Every module is
// walked on its own through broken play-head reports and every parameter's broken values; no
// output sample may be anything but finite, not even in the block with the broken value.
TEST_P(PellonarHostValues, NonFiniteParameterValuesAndPlayHeadsNeverReachTheOutput)
{
    const auto [module, rate] = GetParam();
    auto processor = plntest::makeProcessor();
    for (int m = 0; m < 8; ++m)
        plntest::setPlain(*processor, PellonarProcessor::onId(m), m == module ? 1.0f : 0.0f);
    plntest::setPlain(*processor, "mix", 1.0f);

    constexpr int kBlock = 256;
    cskl::test::ProcessorRenderer host(*processor, rate, kBlock);
    const auto& all = processor->getParameters();
    const std::vector<juce::AudioProcessorParameter*> parameters(all.begin(), all.end());
    const auto result =
        cskl::test::walkBrokenHostValues(host, parameters, kBlock, cskl::test::BrokenHostValues::all(), true);
    EXPECT_EQ(result.firstFault, "");
    EXPECT_GT(result.lastBlocksRms, 1.0e-3);
}

INSTANTIATE_TEST_SUITE_P(EveryModuleAtBothRates, PellonarHostValues,
                         ::testing::Values(HostValueCase{0, 44100.0}, HostValueCase{1, 44100.0},
                                           HostValueCase{2, 44100.0}, HostValueCase{3, 44100.0},
                                           HostValueCase{4, 44100.0}, HostValueCase{5, 44100.0},
                                           HostValueCase{6, 44100.0}, HostValueCase{7, 44100.0},
                                           HostValueCase{0, 96000.0}, HostValueCase{1, 96000.0},
                                           HostValueCase{2, 96000.0}, HostValueCase{3, 96000.0},
                                           HostValueCase{4, 96000.0}, HostValueCase{5, 96000.0},
                                           HostValueCase{6, 96000.0}, HostValueCase{7, 96000.0}),
                         [](const auto& test) {
                             return juce::String(PellonarProcessor::onId(test.param.module)).toStdString() + "At"
                                    + std::to_string(static_cast<int>(test.param.sampleRate));
                         });

// The snapshot holds on to the last finite value of a parameter the host broke, and takes the
// next good one.
TEST(PellonarHostValues, SnapshotKeepsTheLastFiniteValue)
{
    auto processor = plntest::makeProcessor();
    plntest::setPlain(*processor, "kaputt", 0.25f);
    plntest::setPlain(*processor, "output", -6.0f);
    (void)processor->currentSettings();
    const cskl::test::ExpectedAssertions rangeChecks{cskl::test::normalisedValueChecks()};
    for (const char* id : {"kaputt", "output", "morphSeconds"})
        processor->tree.getParameter(id)->setValueNotifyingHost(std::nanf(""));
    auto s = processor->currentSettings();
    EXPECT_FLOAT_EQ(s.kaputt, 0.25f);
    EXPECT_FLOAT_EQ(s.output, -6.0f);
    EXPECT_FLOAT_EQ(s.morphSeconds, 2.0f); // its default, never changed
    plntest::setPlain(*processor, "kaputt", 0.5f);
    EXPECT_FLOAT_EQ(processor->currentSettings().kaputt, 0.5f);
}
} // namespace
