// The processor's block function: the chain in sub-blocks, the output gain and its ramp, the
// published gain reduction and level, channel layouts, host NaN and allocation.
#include "dravenne/PluginProcessor.h"
#include "support/AllocationGuard.h"
#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace cskl::test;

namespace
{
constexpr double rate = 48000.0;

void set (DravenneProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Every stage at work, so each sample depends on the whole chain.
void setBusySound (DravenneProcessor& processor)
{
    const dvn::Sound busy { 20, 40, 60, 50, 50, 40, 70, 80, 70, 60 };
    processor.applySound (busy);
}
} // namespace

TEST (DravenneProcessorAudio, NeutralSoundPassesInputBitForBit)
{
    DravenneProcessor processor;
    ProcessorRenderer renderer (processor, rate, 512);
    const auto left = noise (4800, 3, 0.5f), right = noise (4800, 4, 0.5f);
    const auto out = renderer.render (channels (left, right), BlockPlan::random (1, 700, 9));
    EXPECT_EQ (out[0], left);
    EXPECT_EQ (out[1], right);
}

// A host block of 600 samples sounds the same as the same audio in blocks of 256, 256 and 88:
// the chain is taken in sub-blocks of at most 256 either way.
TEST (DravenneProcessorAudio, LongHostBlocksSoundLikeSubBlocksOf256)
{
    const auto left = noise (6000, 5, 0.5f), right = sine (6000, 330.0, rate, 0.4f);
    std::vector<std::vector<float>> results[2];
    const BlockPlan plans[2] { BlockPlan::fixed (600), BlockPlan::cycling ({ 256, 256, 88 }) };

    for (int i = 0; i < 2; ++i)
    {
        DravenneProcessor processor;
        setBusySound (processor);
        ProcessorRenderer renderer (processor, rate, 600);
        results[i] = renderer.render (channels (left, right), plans[i]);
        EXPECT_TRUE (allFinite (results[i][0].data(), 6000));
    }

    EXPECT_EQ (results[0], results[1]);
}

TEST (DravenneProcessorAudio, OutputRampsGeometricallyAndReturnsToUntouched)
{
    DravenneProcessor processor;
    ProcessorRenderer renderer (processor, rate, 4096);
    const int rampLength = (int) std::floor (0.03 * rate); // 1440 samples
    const std::vector<float> ones (4096, 1.0f);

    set (processor, "output", 6.0f);
    auto up = renderer.render (channels (ones, ones), BlockPlan::fixed (4096));
    const float target = std::pow (10.0f, 6.0f / 20.0f);

    // Even steps in decibels: the gain halfway through is the geometric mean.
    EXPECT_NEAR (up[0][rampLength / 2 - 1], std::sqrt (target), 2.0e-3f);
    EXPECT_LT (up[0][rampLength - 2], target);
    EXPECT_EQ (up[0][rampLength - 1], target);
    EXPECT_EQ (up[1][4000], target);

    set (processor, "output", 0.0f);
    renderer.render (channels (ones, ones), BlockPlan::fixed (4096));
    const auto noiseIn = noise (512, 8, 0.7f);
    const auto settled = renderer.render (channels (noiseIn, noiseIn), BlockPlan::fixed (512));
    EXPECT_EQ (settled[0], noiseIn);

    // Within 0.05 dB of zero counts as exactly unity.
    set (processor, "output", 0.0f);
    EXPECT_EQ (renderer.render (channels (noiseIn, noiseIn), BlockPlan::fixed (512))[1], noiseIn);
}

TEST (DravenneProcessorAudio, PublishesGainReductionAndLevel)
{
    DravenneProcessor processor;
    set (processor, "comp", 100.0f);
    ProcessorRenderer renderer (processor, rate, 512);
    const auto tone = sine (24000, 1000.0, rate, 0.5f); // -6 dBFS
    const auto out = renderer.render (channels (tone, tone), BlockPlan::fixed (512));

    EXPECT_LT (processor.gainReductionDb.load(), -1.0f);
    // The meter follows the mean square of the output (a 65 ms smoother, long settled here).
    const double meanSquare = std::pow (rms (out[0].data() + 19200, 4800), 2.0);
    EXPECT_NEAR (processor.meterLevel.load(), meanSquare, 0.1 * meanSquare);

    // In silence the meter decays with its 65 ms time constant and then reads exactly 0.
    DravenneProcessor neutral;
    ProcessorRenderer neutralRenderer (neutral, rate, 512);
    neutralRenderer.render (channels (tone, tone), BlockPlan::fixed (512));
    const float loud = neutral.meterLevel.load();
    neutralRenderer.render (channels (silence (3120), silence (3120)), BlockPlan::fixed (3120));
    EXPECT_NEAR (neutral.meterLevel.load(), loud * std::exp (-1.0f), 0.02f * loud);
    neutralRenderer.render (channels (silence (96000), silence (96000)), BlockPlan::fixed (512));
    EXPECT_EQ (neutral.meterLevel.load(), 0.0f);

    // reset() clears the chain only: the published values stay.
    processor.gainReductionDb = -3.0f;
    processor.reset();
    EXPECT_EQ (processor.gainReductionDb.load(), -3.0f);
}

// A short peak in a long host block still shows: the reading is the deepest of its sub-blocks.
TEST (DravenneProcessorAudio, GainReductionIsTheDeepestOfTheSubBlocks)
{
    DravenneProcessor processor;
    set (processor, "comp", 100.0f);
    ProcessorRenderer renderer (processor, rate, 2048);
    auto burst = silence (2048);
    for (int i = 0; i < 256; ++i)
        burst[(size_t) i] = i % 2 == 0 ? 0.9f : -0.9f;
    renderer.render (channels (burst, burst), BlockPlan::fixed (2048));
    EXPECT_LT (processor.gainReductionDb.load(), -1.0f);
}

TEST (DravenneProcessorAudio, MonoLayouts)
{
    const auto in = noise (4800, 11, 0.5f);

    {
        // Mono in, stereo out: the chain hears two identical channels, so a centred sound stays centred.
        DravenneProcessor processor;
        processor.applySound ({ 20, 30, 40, 0, 0, 40, 50, 100, 100, 100 });
        ProcessorRenderer renderer (processor, rate, 512, 1, 2);
        ASSERT_TRUE (renderer.layoutAccepted());
        const auto out = renderer.render ({ in }, BlockPlan::fixed (512));
        ASSERT_EQ (out.size(), 2u);
        EXPECT_GT (rms (out[1].data(), 4800), 0.01);
        EXPECT_TRUE (allFinite (out[1].data(), 4800));
    }
    {
        DravenneProcessor processor;
        setBusySound (processor);
        ProcessorRenderer renderer (processor, rate, 512, 1, 1);
        ASSERT_TRUE (renderer.layoutAccepted());
        const auto out = renderer.render ({ in }, BlockPlan::fixed (512));
        ASSERT_EQ (out.size(), 1u);
        EXPECT_TRUE (allFinite (out[0].data(), 4800));
        EXPECT_GT (rms (out[0].data(), 4800), 0.01);
    }
}

// A host that sends NaN changes nothing: the last finite value stays in force.
TEST (DravenneProcessorAudio, NonFiniteHostValueKeepsTheLastFiniteOne)
{
    const auto left = noise (9600, 12, 0.5f), right = noise (9600, 13, 0.5f);
    std::vector<std::vector<float>> results[2];

    for (int i = 0; i < 2; ++i)
    {
        DravenneProcessor processor;
        setBusySound (processor);
        set (processor, "output", -6.0f);
        ProcessorRenderer renderer (processor, rate, 512);
        renderer.beforeBlock = [&] (std::int64_t start, int)
        {
            if (i == 1 && start == 2048)
                // What a NaN from the host leaves in the values the audio thread reads.
                for (auto* parameter : processor.getParameters())
                    processor.getParameterTree()
                        .getRawParameterValue (dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID)
                        ->store (std::numeric_limits<float>::quiet_NaN());
        };
        results[i] = renderer.render (channels (left, right), BlockPlan::fixed (512));
    }

    EXPECT_EQ (results[0], results[1]);
}

TEST (DravenneProcessorAudio, BlockFunctionDoesNotAllocate)
{
    DravenneProcessor processor;
    setBusySound (processor);
    set (processor, "output", 4.0f);
    ProcessorRenderer renderer (processor, rate, 1024);
    renderer.render (channels (noise (20000, 1), noise (20000, 2)), BlockPlan::random (0, 1024, 4));
    EXPECT_EQ (renderer.allocationsInLastRender(), 0u);
}
