/*
 * Drives the processor through the calls a host makes: preparation, block processing, bypass, bus
 * negotiation and simple queries. Each test builds its own processor, so no rate or latency
 * carries over between tests. Some tests call prepareToPlay directly and read the engine's fields,
 * while the audio tests leave set-up and block splitting to ProcessorRenderer. The reported
 * latency ties them together, because bypassed and processed audio are both expected to arrive
 * exactly that many samples late.
 */
#include "ProcessorForTests.h"

#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{

using cskl::test::BlockPlan;
using cskl::test::ProcessorRenderer;

// Counts the latency notices the processor sends its host.
struct LatencyNotices final : juce::AudioProcessorListener
{
    int count = 0;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // The same callback also reports other kinds of change, so the flag keeps those out of the
        // count.
        if (details.latencyChanged)
            ++count;
    }
};

TEST(HostCallbacks, LatencyIsTheChainsDelayPlusFourSamples)
{
    // The chain's share is 10 ms at each of these rates: 441 + 4 at 44100, 480 + 4 at 48000 and
    // 960 + 4 at 96000.
    const std::pair<double, int> cases[] = {{44100.0, 445}, {48000.0, 484}, {96000.0, 964}};
    for (const auto& [rate, latency] : cases)
    {
        SCOPED_TRACE(rate);
        const auto processor = plntest::makeProcessor();
        processor->prepareToPlay(rate, 512);
        EXPECT_EQ(processor->getLatencySamples(), latency);
        EXPECT_TRUE(processor->prepared.load());
    }
}

TEST(HostCallbacks, PreparationRepairsRateAndBlockSizeAndReportsOnlyChanges)
{
    const auto processor = plntest::makeProcessor();
    LatencyNotices notices;
    processor->addListener(&notices);

    // A rate of 0 falls back to 48000 and a block of 32 is raised to 64. One notice is due,
    // because the latency moves to 484 from its value before preparation.
    processor->prepareToPlay(0.0, 32);
    EXPECT_EQ(processor->engine.sampleRate, 48000.0);
    EXPECT_EQ(processor->engine.maxBlock, 64);
    EXPECT_EQ(processor->getLatencySamples(), 484);
    EXPECT_EQ(notices.count, 1);

    // Just the block size differs here. The latency stays at 484, so the host must not get a
    // second notice.
    processor->prepareToPlay(48000.0, 256);
    EXPECT_EQ(notices.count, 1);

    processor->prepareToPlay(96000.0, 256);
    EXPECT_EQ(processor->getLatencySamples(), 964);
    EXPECT_EQ(notices.count, 2);
    // The processor holds a plain pointer to the listener, and notices is destroyed before
    // processor because it is declared later.
    processor->removeListener(&notices);
}

TEST(HostCallbacks, AnalysisRingStepFollowsTheRate)
{
    // 176400 and 88200 are 4 and 2 times 44100. 72000 is about 1.63 times that and must still give
    // 1, so rounding this ratio to the nearest whole number would fail here.
    const std::pair<double, int> cases[] = {{176400.0, 4}, {88200.0, 2}, {72000.0, 1}, {44100.0, 1}};
    for (const auto& [rate, step] : cases)
    {
        const auto processor = plntest::makeProcessor();
        processor->prepareToPlay(rate, 512);
        EXPECT_EQ(processor->engine.ringStep.load(), step) << rate;
    }
}

TEST(HostCallbacks, HostBypassPutsAnImpulseAtExactlyTheLatency)
{
    // The plans mix small, large and uneven blocks, all within the prepared maximum of 1024. A
    // delay line that slipped at a block edge would move the impulse or change its height.
    for (const auto& plan : {BlockPlan::fixed(64), BlockPlan::fixed(1000), BlockPlan::random(1, 700, 3)})
    {
        const auto processor = plntest::makeProcessor();
        ProcessorRenderer renderer(*processor, 48000.0, 1024);
        ASSERT_TRUE(renderer.layoutAccepted());
        // Read after the renderer is built, since the latency depends on the rate it prepares the
        // processor with.
        const int latency = processor->getLatencySamples();
        const auto impulse = cskl::test::impulse(4000, 0, 0.8f);
        const auto out = renderer.render({impulse, impulse}, plan, true);
        for (const auto& channel : out)
        {
            EXPECT_EQ(cskl::test::firstNonZero(channel.data(), 4000), latency);
            EXPECT_FLOAT_EQ(channel[static_cast<std::size_t>(latency)], 0.8f);
            EXPECT_FLOAT_EQ(cskl::test::peak(channel.data(), 4000), 0.8f);
        }
        EXPECT_EQ(renderer.allocationsInLastRender(), 0u);
    }
}

TEST(HostCallbacks, ProcessedAudioLinesUpWithTheBypassedDryPath)
{
    // With the mix at 0 the processed output is the dry signal: the same delay as the bypass.
    const auto processor = plntest::makeProcessor();
    plntest::setPlain(*processor, "mix", 0.0f);
    ProcessorRenderer renderer(*processor, 44100.0, 512);
    const auto impulse = cskl::test::impulse(2000, 10, 0.5f);
    const auto out = renderer.render({impulse, impulse}, BlockPlan::fixed(256));
    // The impulse goes in at sample 10 and the latency at 44100 is 445, so it is due at 455. The
    // 1e-6 threshold ignores tiny residue that the processed path may leave ahead of it.
    EXPECT_EQ(cskl::test::firstNonZero(out[0].data(), 2000, 1e-6f), 10 + 445);
    EXPECT_NEAR(out[0][455], 0.5f, 1e-4f);
}

TEST(HostCallbacks, BlockFunctionsBeforePreparation)
{
    const auto processor = plntest::makeProcessor();
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    // AudioBuffer does not clear its memory, so the samples need a known non-zero value before
    // "untouched" and "silence" can be told apart.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            buffer.setSample(c, i, 0.25f);

    processor->processBlockBypassed(buffer, midi); // untouched: no delay, no silence
    EXPECT_FLOAT_EQ(buffer.getSample(1, 0), 0.25f);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 63), 0.25f);

    processor->processBlock(buffer, midi); // silence
    EXPECT_FLOAT_EQ(cskl::test::peak(buffer.getReadPointer(0), 64), 0.0f);
    EXPECT_FLOAT_EQ(cskl::test::peak(buffer.getReadPointer(1), 64), 0.0f);
}

TEST(HostCallbacks, TailMidiNameAndEditor)
{
    const auto processor = plntest::makeProcessor();
    EXPECT_EQ(processor->getTailLengthSeconds(), 12.0);
    EXPECT_FALSE(processor->acceptsMidi());
    EXPECT_FALSE(processor->producesMidi());
    EXPECT_EQ(processor->getName(), "Pellonar");
    EXPECT_TRUE(processor->hasEditor());
    EXPECT_EQ(processor->getTotalNumInputChannels(), 2);
    EXPECT_EQ(processor->getTotalNumOutputChannels(), 2);
    EXPECT_EQ(processor->getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(processor->getBus(false, 0)->getName(), "Output");
}

TEST(HostCallbacks, AcceptedChannelLayouts)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto none = juce::AudioChannelSet::disabled();
    struct Case
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    };
    // Mono or stereo may go in, and the output must be mono or stereo and no narrower than the
    // input. Mono to stereo passes, while stereo to mono, a disabled bus on either side and wider
    // sets are refused.
    const Case cases[] = {
        {mono, mono, true},
        {mono, stereo, true},
        {stereo, stereo, true},
        {stereo, mono, false},
        {none, stereo, false},
        {stereo, none, false},
        {juce::AudioChannelSet::createLCR(), stereo, false},
        {stereo, juce::AudioChannelSet::quadraphonic(), false},
    };
    const auto processor = plntest::makeProcessor();
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.in);
        layout.outputBuses.add(c.out);
        EXPECT_EQ(processor->isBusesLayoutSupported(layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST(HostCallbacks, AMonoBusHearsTheEffectOnBothSides)
{
    const auto processor = plntest::makeProcessor();
    ProcessorRenderer renderer(*processor, 48000.0, 512, 1, 1);
    ASSERT_TRUE(renderer.layoutAccepted());
    const auto out = renderer.render({cskl::test::noise(48000, 5, 0.3f)}, BlockPlan::fixed(512));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(cskl::test::allFinite(out[0].data(), 48000));
    // Measures the second half second, so a burst at the start followed by silence would not pass.
    EXPECT_GT(cskl::test::rms(out[0].data() + 24000, 24000), 0.01);
}

} // namespace
