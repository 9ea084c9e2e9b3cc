// The block function as a host drives it: loud, broken and odd-shaped input through rolled racks.
#include "ProcessorForTests.h"
#include "support/AllocationGuard.h"
#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using cskl::test::BlockPlan;
using cskl::test::ProcessorRenderer;
using lvrtest::makeProcessor;

constexpr double kRate = 48000.0;

TEST(LauvrinBlocks, NeverAboveTheCeilingWhateverIsRolledAndNothingAllocates)
{
    // Every pass takes a new processor and shifts both seeds by the instance number, so six
    // different noise inputs and block patterns are tried, and each is the same on the next run.
    for (int instance = 0; instance < 6; ++instance)
    {
        const auto processor = makeProcessor();
        ProcessorRenderer renderer(*processor, kRate, 1024);
        auto& roll = *processor->parameters.getParameter("roll");
        // The parameter flips every 9000 samples: a block starting at 8999 gives 0, one at 9000
        // gives 1, one at 18000 gives 0 again. Blocks hold at most 1024 samples, so no span is
        // skipped, and the 144000 samples bring eight rises from 0 to 1 while sound is running.
        renderer.beforeBlock = [&](std::int64_t start, int) { roll.setValue((start / 9000) % 2 == 1 ? 1.0f : 0.0f); };
        const int n = static_cast<int>(kRate * 3);
        // A peak of 3.0 is about 9.5 dB over full scale, so the ceiling has to be enforced by the
        // processor; the input does not keep below it.
        const auto out = renderer.render({cskl::test::noise(n, 11u + static_cast<unsigned>(instance), 3.0f),
                                          cskl::test::sine(n, 110.0, kRate, 3.0f)},
                                         BlockPlan::random(1, 1024, 5u + static_cast<unsigned>(instance)));
        EXPECT_EQ(renderer.allocationsInLastRender(), 0u);
        for (const auto& channel : out)
        {
            // Finiteness comes first because comparisons with NaN are false, so a peak found by
            // comparing could pass over one.
            ASSERT_TRUE(cskl::test::allFinite(channel.data(), n));
            // 0.944 is about −0.5 dB against full scale.
            EXPECT_LE(cskl::test::peak(channel.data(), n), 0.944f);
        }
        EXPECT_LE(processor->limiterDb.load(), 0.0f);
        EXPECT_GE(processor->limiterDb.load(), -60.0f);
    }
}

TEST(LauvrinBlocks, InvalidInputSamplesAreSilencedAndTheOutputRecovers)
{
    const auto processor = makeProcessor();
    // A known rack: a freshly rolled one may well be too quiet for the check below.
    processor->setCurrentProgram(0);
    ProcessorRenderer renderer(*processor, kRate, 512);
    const int n = static_cast<int>(kRate * 2);
    auto left = cskl::test::sine(n, 220.0, kRate, 0.5f);
    auto right = left;
    // With blocks of 512 both bad samples land in the block starting at 19968, at offsets 32 and
    // 33, one on each side.
    left[20000] = std::numeric_limits<float>::quiet_NaN();
    right[20001] = std::numeric_limits<float>::infinity();
    const auto out = renderer.render({left, right}, BlockPlan::fixed(512));
    for (const auto& channel : out)
    {
        ASSERT_TRUE(cskl::test::allFinite(channel.data(), n));
        // The last half second starts at sample 72000, over a second after the bad samples. A NaN
        // or a mute that stuck in the processor's state would still show here.
        const int tail = static_cast<int>(kRate / 2);
        EXPECT_GT(cskl::test::rms(channel.data() + n - tail, tail), 0.01) << "the output recovers";
    }
}

TEST(LauvrinBlocks, MonoInputFeedsBothSidesAndExtraChannelsAreCleared)
{
    const auto processor = makeProcessor();
    processor->setCurrentProgram(0); // a known rack rather than a random roll
    ProcessorRenderer renderer(*processor, kRate, 512, 1, 2);
    ASSERT_TRUE(renderer.layoutAccepted());
    const int n = static_cast<int>(kRate);
    const auto out = renderer.render({cskl::test::sine(n, 330.0, kRate, 0.5f)}, BlockPlan::fixed(256));
    // The loop below checks just the channels it is given, so a missing side has to fail here.
    ASSERT_EQ(out.size(), 2u);
    for (const auto& channel : out)
    {
        ASSERT_TRUE(cskl::test::allFinite(channel.data(), n));
        EXPECT_GT(cskl::test::rms(channel.data() + n / 2, n / 2), 0.01);
    }
}

TEST(LauvrinBlocks, SilenceBeforePreparationAndOddBuffersLeftAlone)
{
    const auto processor = makeProcessor();
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> stereo(2, 64);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            stereo.setSample(c, i, 0.5f);
    // The buffer holds 0.5 throughout, so the zero magnitude can only come from the call
    // overwriting it.
    processor->processBlock(stereo, midi);
    EXPECT_EQ(stereo.getMagnitude(0, 64), 0.0f) << "unprepared: silence";

    // JUCE's prepareToPlay does not store the rate and block size itself; a host sets them first,
    // and so does this test.
    processor->setRateAndBufferSizeDetails(kRate, 64);
    processor->prepareToPlay(kRate, 64);
    juce::AudioBuffer<float> mono(1, 64);
    mono.clear();
    mono.setSample(0, 3, 0.75f);
    processor->processBlock(mono, midi);
    EXPECT_EQ(mono.getSample(0, 3), 0.75f) << "one channel: untouched";
    // Two channels of no samples: there is nothing to compare, the call just has to return.
    juce::AudioBuffer<float> empty(2, 0);
    processor->processBlock(empty, midi);
}

TEST(LauvrinBlocks, HostWithoutTempoPublishesOneHundredTwenty)
{
    struct Case
    {
        bool hasPosition;
        double bpm;
        double published;
    };
    // Without a position the 90 must not get through, and NaN, infinity and 1e12 fall back to 120
    // as well; only the usable 90 is published as given.
    for (const auto& c : {Case {false, 90.0, 120.0}, Case {true, 90.0, 90.0},
                          Case {true, std::numeric_limits<double>::quiet_NaN(), 120.0},
                          Case {true, std::numeric_limits<double>::infinity(), 120.0}, Case {true, 1.0e12, 120.0}})
    {
        const auto processor = makeProcessor();
        ProcessorRenderer renderer(*processor, kRate, 512);
        renderer.playHead.state.hasPosition = c.hasPosition;
        renderer.playHead.state.bpm = c.bpm;
        renderer.playHead.state.playing = true;
        // The song position is NaN in every case, even beside a valid tempo, so the finite check
        // below covers a playing host with a broken position too.
        renderer.playHead.state.ppq = std::numeric_limits<double>::quiet_NaN();
        const auto out = renderer.render({cskl::test::noise(4096, 3u, 0.5f)}, BlockPlan::fixed(512));
        EXPECT_EQ(processor->hostBpm.load(), c.published);
        EXPECT_TRUE(cskl::test::allFinite(out[0].data(), 4096));
    }
}
} // namespace
