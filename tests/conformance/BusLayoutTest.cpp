// Hosts offer channel layouts and keep the first one a plug-in takes: the layouts a product lists
// are taken, all others refused, and a mono track feeding a stereo output is heard on both sides.
#include "conformance/ProcessorHelpers.h"

#include "support/ProcessorRenderer.h"

namespace cskl::conformance
{
namespace
{
using BusLayouts = SubjectTest;

juce::AudioChannelSet channelSet (int channels)
{
    // No channels means a disabled bus; otherwise 1 gives mono and 2 gives stereo.
    return channels == 0 ? juce::AudioChannelSet::disabled() : juce::AudioChannelSet::canonicalChannelSet (channels);
}

juce::AudioProcessor::BusesLayout busesLayout (const Layout& layout)
{
    // One bus each way, even when a side has no channels: that bus is then present but disabled.
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (channelSet (layout.inputs));
    buses.outputBuses.add (channelSet (layout.outputs));
    return buses;
}

std::string describe (const Layout& layout)
{
    return std::to_string (layout.inputs) + " in, " + std::to_string (layout.outputs) + " out";
}

TEST_P (BusLayouts, TakesEveryLayoutItLists)
{
    for (auto& layout : product().acceptedLayouts)
    {
        // Each layout gets a new instance, so one taken earlier cannot decide whether the next is
        // accepted.
        auto processor = createChecked (subject());
        ASSERT_NE (processor, nullptr);
        // This call only asks, while the next one applies the layout. Both are checked, since the
        // two answers have to agree.
        EXPECT_TRUE (processor->checkBusesLayoutSupported (busesLayout (layout))) << describe (layout);
        EXPECT_TRUE (processor->setBusesLayout (busesLayout (layout))) << describe (layout);
        EXPECT_EQ (processor->getMainBusNumInputChannels(), layout.inputs) << describe (layout);
        EXPECT_EQ (processor->getMainBusNumOutputChannels(), layout.outputs) << describe (layout);
    }
}

TEST_P (BusLayouts, RefusesTheOthersAndKeepsItsLayout)
{
    for (auto& layout : product().refusedLayouts)
    {
        auto processor = createChecked (subject());
        ASSERT_NE (processor, nullptr);
        // Taken before the attempt, so that the comparison below shows a refused layout left
        // nothing half applied.
        const auto before = processor->getBusesLayout();
        EXPECT_FALSE (processor->checkBusesLayoutSupported (busesLayout (layout))) << describe (layout);
        EXPECT_FALSE (processor->setBusesLayout (busesLayout (layout))) << describe (layout);
        EXPECT_TRUE (processor->getBusesLayout() == before) << describe (layout);
    }
}

TEST_P (BusLayouts, MonoInputIsHeardOnBothOutputsAtTheLatency)
{
    const auto& accepted = product().acceptedLayouts;
    // Only products that list one channel in and two out are held to this.
    if (std::none_of (accepted.begin(), accepted.end(), [] (auto& l) { return l.inputs == 1 && l.outputs == 2; }))
        GTEST_SKIP() << "mono in, stereo out is not one of its layouts";

    // At the neutral setting a click should pass unchanged apart from the latency, so its place
    // and height can be checked exactly.
    if (product().hasNeutralSetting)
    {
        auto processor = createChecked (subject());
        ASSERT_NE (processor, nullptr);
        for (auto& setting : product().neutralSetting)
            setParameter (subject(), *processor, setting);

        cskl::test::ProcessorRenderer host (*processor, 48000.0, 512, 1, 2);
        ASSERT_TRUE (host.layoutAccepted());
        const int latency = product().latencySamples (48000.0);
        Channels input = silence (1, 8192 + latency + 4096);
        // A single full-scale sample after 16 silent blocks of 512. With a latency of 100 samples
        // it is expected at 8292, and the input runs 4096 samples beyond that point.
        input[0][8192] = 1.0f;
        const auto out = host.render (input, cskl::test::BlockPlan::fixed (512));

        ASSERT_EQ (out.size(), 2u);
        for (size_t c = 0; c < 2; ++c)
            EXPECT_NEAR (out[c][(size_t) (8192 + latency)], 1.0f, 0.01f) << "output channel " << c;
    }

    // And with the product's own sound, not only the neutral one: both sides carry signal.
    auto other = createChecked (subject());
    // A new instance, since the neutral settings above would otherwise still be in force.
    cskl::test::ProcessorRenderer playing (*other, 48000.0, 512, 1, 2);
    ASSERT_TRUE (playing.layoutAccepted());
    const auto sound = playing.render (noise (1, 24000, 9), cskl::test::BlockPlan::fixed (512));
    EXPECT_TRUE (clean (sound));
    // Only the second half of the 24000 samples is measured, which leaves out the start-up. The
    // limit of 0.001 is -60 dB, so a side that stays silent fails.
    for (size_t c = 0; c < 2; ++c)
        EXPECT_GT (rmsOf (slice ({ sound[c] }, 12000, 12000)), 1.0e-3) << "output channel " << c;
}

INSTANTIATE_TEST_SUITE_P (Conformance, BusLayouts, ::testing::ValuesIn (subjectsUnderTest()), printSubject);
} // namespace
} // namespace cskl::conformance
