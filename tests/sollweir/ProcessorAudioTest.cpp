// The processor as a host drives it: silence before prepare, the tail, the bypass, values a host
// should never send, and no heap use on the audio thread.
#include "SollweirRig.h"

#include "support/ExpectedAssertions.h"
#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <limits>

using cskl::test::BlockPlan;
using cskl::test::ProcessorRenderer;
using sollweir_test::Rig;

namespace
{
// Channel 0 uses the seed and channel 1 the seed plus one, so swapped or summed channels show up
// in a comparison. Calls with neighbouring seeds share one channel's seed.
std::vector<std::vector<float>> stereoNoise (int length, std::uint32_t seed)
{
    return { cskl::test::noise (length, seed, 0.5f), cskl::test::noise (length, seed + 1, 0.5f) };
}

TEST (SollweirProcessor, AnswersTheHostsQuestions)
{
    Rig rig;
    auto& p = *rig.processor;
    EXPECT_EQ (p.getName(), "Sollweir");
    // TheSoundDiesAwayWithinTheReportedTail measures against this same half second, written there
    // as 24000 samples at 48 kHz, so the two must change together.
    EXPECT_EQ (p.getTailLengthSeconds(), 0.5);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (SollweirProcessor, OutputsSilenceBeforeTheFirstPrepare)
{
    Rig rig;
    juce::AudioBuffer<float> buffer (2, 256);
    // The buffer starts at 0.5 rather than zero, so a processBlock that returned without touching
    // it would fail.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (c, i, 0.5f);
    juce::MidiBuffer midi;
    rig.processor->processBlock (buffer, midi);
    // This overload takes the peak over all channels, so one check covers both.
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
}

// The layouts a host may offer, and what each channel hears.
TEST (SollweirProcessor, AcceptsMonoAndStereoLayoutsAndAMonoInputIsHeardOnBothSides)
{
    struct Case
    {
        int inputs, outputs;
        bool accepted;
    };
    const auto set = [] (int channels)
    {
        // A count of 0 stands for a disabled bus, and 6 gives the 5.1 set.
        return channels == 0 ? juce::AudioChannelSet::disabled() : juce::AudioChannelSet::canonicalChannelSet (channels);
    };
    // An accepted layout has one or two inputs and at least as many outputs, up to two. Stereo
    // into mono is refused, and so is a missing input or output.
    for (const auto& c : { Case { 1, 1, true }, Case { 1, 2, true }, Case { 2, 2, true }, Case { 2, 1, false },
                           Case { 0, 2, false }, Case { 2, 0, false }, Case { 2, 6, false }, Case { 6, 6, false } })
    {
        Rig rig;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set (c.inputs));
        layout.outputBuses.add (set (c.outputs));
        EXPECT_EQ (rig.processor->checkBusesLayoutSupported (layout), c.accepted) << c.inputs << " in, " << c.outputs << " out";
    }

    Rig rig;
    ProcessorRenderer host (*rig.processor, 48000.0, 512, 1, 2);
    // Random block lengths from 1 to 512 make the two sides agree whatever way the host cuts the
    // stream.
    const auto out = host.render ({ cskl::test::noise (48000, 4, 0.5f) }, BlockPlan::random (1, 512, 9));
    ASSERT_EQ (out.size(), 2u);
    EXPECT_EQ (out[0], out[1]);
    // Two silent channels would also be equal, so the level check is what proves that something is
    // heard.
    EXPECT_GT (cskl::test::rms (out[0].data(), 48000), 0.01);
}

TEST (SollweirProcessor, TheBypassPassesTheInputAndCopiesTheFirstChannelIntoFurtherOutputs)
{
    Rig rig;
    ProcessorRenderer host (*rig.processor, 48000.0, 512, 1, 2);
    const auto input = cskl::test::noise (4096, 6, 0.5f);
    // The final true renders through the bypass. The output must match the input exactly from the
    // first sample, which leaves no room for a fade, a gain or a delay.
    const auto out = host.render ({ input }, BlockPlan::fixed (512), true);
    EXPECT_EQ (out[0], input);
    EXPECT_EQ (out[1], input);

    // With two inputs each output must carry its own channel. The seeds differ, so copying the
    // first channel over the second would fail here.
    Rig stereo;
    ProcessorRenderer stereoHost (*stereo.processor, 48000.0, 512, 2, 2);
    const auto both = stereoNoise (4096, 7);
    EXPECT_EQ (stereoHost.render (both, BlockPlan::fixed (512), true), both);

}

// Whatever a host sends through setValue, the sound stays finite. NaN counts as the last finite
// value, so the output equals that of an instance that never got it; the framework's range turns
// infinities into the ends of the range before the processor sees them.
TEST (SollweirProcessor, NonFiniteParameterValuesFromTheHostKeepTheLastFiniteValue)
{
    const auto input = stereoNoise (48000, 12);

    // Both runs share the input, the seed and the finite parameter changes. NaN is the one
    // difference, so an exact comparison shows whether it had any effect.
    auto render = [&input] (bool hostile)
    {
        Rig rig;
        // Without a common seed the tides of the two runs could differ, and the outputs could not
        // be compared.
        rig.processor->engine.seed = 5;
        ProcessorRenderer host (*rig.processor, 48000.0, 480);
        host.beforeBlock = [&rig, hostile] (std::int64_t start, int)
        {
            // Blocks are 480 samples long, so 4800 is the start of the eleventh block; a number
            // that is not a multiple of 480 would never match. The step to 0.3 moves rate, mix and
            // volume off their defaults, so falling back to a default on NaN would be told apart
            // from keeping the last finite value.
            if (start == 4800)
                for (auto* id : { "rate", "mix", "volume" })
                    rig.parameter (id).setValueNotifyingHost (0.3f);
            if (hostile && start >= 9600)
            {
                // The framework asserts on normalised values outside 0 to 1. This object covers
                // just the sends, so it goes out of scope before the block is processed.
                const cskl::test::ExpectedAssertions quiet (cskl::test::normalisedValueChecks());
                for (auto* id : { "rate", "damp", "depth", "lpg", "mix", "volume" })
                    rig.parameter (id).setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
            }
        };
        return host.render (input, BlockPlan::fixed (480));
    };

    const auto clean = render (false);
    const auto hostile = render (true);
    for (size_t c = 0; c < 2; ++c)
    {
        // NaN never compares equal to itself, so finiteness is checked first to give a clear
        // failure.
        ASSERT_TRUE (cskl::test::allFinite (hostile[c].data(), (int) hostile[c].size()));
        EXPECT_EQ (hostile[c], clean[c]) << "channel " << c;
    }
}

TEST (SollweirProcessor, InfiniteParameterValuesFromTheHostGiveFiniteSound)
{
    Rig rig;
    ProcessorRenderer host (*rig.processor, 48000.0, 256);
    int round = 0;
    host.beforeBlock = [&rig, &round] (std::int64_t, int)
    {
        const cskl::test::ExpectedAssertions quiet (cskl::test::normalisedValueChecks());
        // Rounds 1 to 6 send -inf, +inf, 2.5, +inf, -inf, 2.5, and then the pattern repeats. Both
        // ends of the range and a finite value beyond it therefore arrive in turn, one per block,
        // for all six parameters.
        const float sent = (++round % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity();
        for (auto* id : { "rate", "damp", "depth", "lpg", "mix", "volume" })
            rig.parameter (id).setValueNotifyingHost (round % 3 == 0 ? 2.5f : sent);
    };
    const auto out = host.render (stereoNoise (48000, 15), BlockPlan::random (1, 256, 5));
    for (const auto& channel : out)
        EXPECT_TRUE (cskl::test::allFinite (channel.data(), (int) channel.size()));
}

TEST (SollweirProcessor, NonFiniteInputIsHeardAsSilenceAndLeavesTheLineClean)
{
    Rig rig;
    ProcessorRenderer host (*rig.processor, 48000.0, 512);
    auto input = stereoNoise (48000, 3);
    // Even samples go to channel 0 and odd ones to channel 1, so each gets 50 bad values, of both
    // kinds: 1002 puts NaN in channel 0 and 1005 puts it in channel 1. The other channel is finite
    // at that moment. Nearly a second of good input follows, in which a bad value still
    // circulating in the line would show.
    for (int i = 1000; i < 1100; ++i)
        input[(size_t) (i % 2)][(size_t) i] = i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                         : std::numeric_limits<float>::infinity();
    const auto out = host.render (input, BlockPlan::random (1, 512, 4));
    for (const auto& channel : out)
        EXPECT_TRUE (cskl::test::allFinite (channel.data(), (int) channel.size()));
}

TEST (SollweirProcessor, TheBlockFunctionNeverUsesTheHeap)
{
    Rig rig;
    ProcessorRenderer host (*rig.processor, 44100.0, 1024);
    host.beforeBlock = [&rig] (std::int64_t start, int)
    {
        // The rate climbs from 0 towards 1 over each second and then drops back, so the render
        // covers parameter changes and not just steady processing.
        rig.parameter ("rate").setValueNotifyingHost ((float) (start % 44100) / 44100.0f);
    };
    // The lower bound of 0 lets empty blocks through as well, which a host may send.
    host.render (stereoNoise (44100 * 2, 8), BlockPlan::random (0, 1024, 2));
    // The count belongs to the latest render, so it is read before the bypassed render replaces
    // it.
    EXPECT_EQ (host.allocationsInLastRender(), 0u);
    host.render (stereoNoise (4096, 9), BlockPlan::fixed (512), true);
    EXPECT_EQ (host.allocationsInLastRender(), 0u);
}

// The tail: after the input stops, the reported 0.5 s holds what is still heard.
TEST (SollweirProcessor, TheSoundDiesAwayWithinTheReportedTail)
{
    Rig rig;
    rig.set ("damp", 1.0f); // the slowest tide and the longest delays
    ProcessorRenderer host (*rig.processor, 48000.0, 512);
    auto input = stereoNoise (48000 * 3, 14);
    // The reference level is taken over the two seconds of noise that remain once the third second
    // is zeroed below.
    const double level = cskl::test::rms (input[0].data(), 48000 * 2);
    for (auto& channel : input)
        std::fill (channel.begin() + 48000 * 2, channel.end(), 0.0f);
    const auto out = host.render (input, BlockPlan::fixed (512));
    // Input stops at sample 96000 and the tail may last to 120000. The remaining 24000 samples are
    // measured, and 0.001 of the input level is -60 dB.
    const int tailEnd = 48000 * 2 + 24000;
    for (const auto& channel : out)
    {
        const double after = cskl::test::rms (channel.data() + tailEnd, 48000 - 24000);
        EXPECT_LT (after, level * 0.001) << "more than -60 dB after the tail";
    }
}
} // namespace
