#include "ProcessorForTests.h"

#include "support/ExpectedAssertions.h"
#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
constexpr int kBlock = 256;
constexpr float kBadValues[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), 2.0f, -1.0f};

// What a host sends in one block of the walk, for the failure message.
struct Step
{
    juce::String what;
    std::int64_t start = 0;
};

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
// walked on its own through every parameter and every broken value (one block each, then the value
// before), and through broken play-head reports; no output sample may be anything but finite.
TEST_P(PellonarHostValues, NonFiniteParameterValuesAndPlayHeadsNeverReachTheOutput)
{
    const auto [module, rate] = GetParam();
    auto processor = plntest::makeProcessor();
    for (int m = 0; m < 8; ++m)
        plntest::setPlain(*processor, PellonarProcessor::onId(m), m == module ? 1.0f : 0.0f);
    plntest::setPlain(*processor, "mix", 1.0f);

    cskl::test::ProcessorRenderer host(*processor, rate, kBlock);
    host.playHead.state.playing = true;
    host.playHead.state.ppq = 3.0;

    auto& parameters = processor->getParameters();
    std::vector<Step> steps;
    auto addSteps = [&steps](const juce::String& what) {
        steps.push_back({"normal before " + what});
        steps.push_back({what});
        steps.push_back({"first block after " + what});
        steps.push_back({"second block after " + what});
    };
    const double badTimes[] = {std::nan(""), INFINITY, -INFINITY, 1.0e300};
    for (double bad : badTimes)
    {
        addSteps("play head position " + juce::String(bad));
        addSteps("play head tempo " + juce::String(bad));
    }
    const std::size_t timeSteps = steps.size();
    for (auto* parameter : parameters)
        for (float bad : kBadValues)
            addSteps(dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter)->paramID + " = "
                     + juce::String(bad));

    const std::size_t perParameter = std::size(kBadValues) * 4;
    float before = 0.0f;
    double goodPpq = 0.0;
    host.beforeBlock = [&](std::int64_t start, int) {
        const auto index = static_cast<std::size_t>(start / kBlock);
        if (index >= steps.size())
            return;
        steps[index].start = start;
        const auto phase = index % 4;
        if (index >= timeSteps)
        {
            const auto parameterIndex = index - timeSteps;
            auto* parameter = parameters[static_cast<int>(parameterIndex / perParameter)];
            if (phase == 1)
            {
                before = parameter->getValue();
                parameter->setValueNotifyingHost(kBadValues[(parameterIndex / 4) % std::size(kBadValues)]);
            }
            else if (phase == 2)
                parameter->setValueNotifyingHost(before);
            return;
        }
        const auto timeIndex = index / 4;
        auto& state = host.playHead.state;
        if (phase == 1)
        {
            goodPpq = state.ppq;
            (timeIndex % 2 == 0 ? state.ppq : state.bpm) = badTimes[timeIndex / 2];
        }
        else if (phase == 2)
        {
            state.ppq = goodPpq + kBlock / rate * 2.0;
            state.bpm = 120.0;
        }
    };

    const cskl::test::ExpectedAssertions rangeChecks{cskl::test::normalisedValueChecks()};
    const auto length = static_cast<int>(steps.size()) * kBlock;
    const auto out = host.render({cskl::test::noise(length, 3, 0.5f), cskl::test::noise(length, 4, 0.5f)},
                                 cskl::test::BlockPlan::fixed(kBlock));
    for (std::size_t c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            if (!std::isfinite(out[c][static_cast<std::size_t>(i)]))
                FAIL() << "channel " << c << " sample " << i << " is not finite, in the block of "
                       << steps[static_cast<std::size_t>(i / kBlock)].what;
    EXPECT_GT(cskl::test::rms(out[0].data() + length - 4 * kBlock, 4 * kBlock), 1.0e-3);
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
