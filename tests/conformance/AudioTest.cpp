// Rendering as hosts do it: every common sample rate and block size, repeated preparation,
// block sizes that change from call to call (0 included), blocks larger than announced,
// automation while playing, and the silence after the music stops.
#include "conformance/ProcessorHelpers.h"

#include "support/BrokenHostValues.h"
#include "support/ProcessorRenderer.h"

#include <cmath>
#include <tuple>

namespace cskl::conformance
{
namespace
{
using cskl::test::BlockPlan;
using cskl::test::ProcessorRenderer;

constexpr double renderSeconds = 0.25;

int samplesFor (double rate, double seconds) { return (int) (rate * seconds); }

using EveryRate = SubjectAtRateTest;

// One instance per sample rate taken through every block size, as a host does when the user
// changes the buffer size: each time prepared again without a release in between, then noise,
// then silence, in which decaying state must not turn subnormal.
TEST_P (EveryRate, NoiseAndSilenceComeOutCleanAtEveryBlockSize)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    const int length = samplesFor (rate(), renderSeconds);

    for (int block : blockSizes())
    {
        ProcessorRenderer host (*processor, rate(), block);
        ASSERT_TRUE (host.layoutAccepted());
        const auto out = host.render (concatenated (noise (2, length, (std::uint32_t) block), silence (2, length)), BlockPlan::fixed (block));
        EXPECT_TRUE (clean (out)) << "block size " << block;
    }
}

TEST_P (EveryRate, BlockSizesChangingFromCallToCallIncludingEmptyBlocks)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    std::vector<int> sizes;
    juce::Random random (17);
    for (int i = 0; i < 64; ++i)
        sizes.push_back (i % 4 == 0 ? 0 : 1 + random.nextInt (1024));

    ProcessorRenderer host (*processor, rate(), 1024);
    const auto out = host.render (noise (2, samplesFor (rate(), 2 * renderSeconds), 3), BlockPlan::cycling (sizes));
    EXPECT_TRUE (clean (out));
    if (product().soundDrawnAtRandom.isEmpty())
    {
        EXPECT_GT (rmsOf (out), 0.0);
    }
}

TEST_P (EveryRate, BlocksTwiceThePreparedSizeAreRenderedWithoutAllocating)
{
    if (! subject().takesBlocksBeyondThePreparedSize())
        GTEST_SKIP() << toString (subject().host) << " hosts never send blocks beyond the prepared size";

    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    for (int prepared : { 64, 512 })
    {
        ProcessorRenderer host (*processor, rate(), prepared);
        const auto out = host.render (noise (2, samplesFor (rate(), renderSeconds), 4), BlockPlan::fixed (2 * prepared));
        EXPECT_TRUE (clean (out)) << "prepared for " << prepared;
        if (product().soundDrawnAtRandom.isEmpty())
        {
            EXPECT_GT (rmsOf (out), 0.0) << "prepared for " << prepared;
        }
        // Through a format wrapper the wrapper's own heap use would count too.
        if (subject().host == Host::inProcess)
        {
            EXPECT_EQ (host.allocationsInLastRender(), 0u) << "prepared for " << prepared;
        }
    }
}

TEST_P (EveryRate, AutomationOfRandomParametersEvery32Samples)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    const auto parameters = productParameters (subject(), *processor);
    ASSERT_FALSE (parameters.empty()) << "no golden identity";
    juce::Random random (555);

    ProcessorRenderer host (*processor, rate(), 512);
    host.beforeBlock = [&] (std::int64_t, int)
    {
        for (int i = 0; i < 3; ++i)
            if (auto* p = parameters[(size_t) random.nextInt ((int) parameters.size())])
                p->setValueNotifyingHost (random.nextFloat());
    };
    const auto out = host.render (noise (2, samplesFor (rate(), 2 * renderSeconds), 5), BlockPlan::fixed (32));
    EXPECT_TRUE (clean (out));
    if (subject().host == Host::inProcess)
    {
        EXPECT_EQ (host.allocationsInLastRender(), 0u);
    }
}

// When the input stops, the output dies away within the tail the product reports, and the dying
// tail never turns subnormal.
TEST_P (EveryRate, SilenceAfterNoiseDiesAwayWithinTheTail)
{
    if (product().soundDrawnAtRandom.isNotEmpty())
        GTEST_SKIP() << product().soundDrawnAtRandom.toStdString();

    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    ProcessorRenderer host (*processor, rate(), 512);
    const int noiseLength = samplesFor (rate(), 0.5);
    const int tail = samplesFor (rate(), product().tailSeconds) + processor->getLatencySamples();
    const int window = samplesFor (rate(), 0.05);

    const auto out = host.render (concatenated (noise (2, noiseLength, 6), silence (2, tail + window)), BlockPlan::fixed (512));
    EXPECT_TRUE (clean (out));

    const double playing = rmsOf (slice (out, noiseLength / 2, noiseLength / 2));
    const double afterTail = rmsOf (slice (out, noiseLength + tail, window));
    EXPECT_LE (afterTail, playing * std::pow (10.0, -product().tailDecayDb / 20.0))
        << "still " << juce::Decibels::gainToDecibels (afterTail / playing) << " dB after the tail of " << product().tailSeconds << " s";
}

// A host may send NaN, infinity or values outside 0..1 through setValue, one block long, and then
// a good value again: from the block after the good value the output is finite.
TEST_P (EveryRate, BrokenParameterValuesLeaveTheOutputFiniteFromTheNextBlock)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    std::vector<juce::AudioProcessorParameter*> parameters;
    for (auto* p : productParameters (subject(), *processor))
        if (p != nullptr)
            parameters.push_back (p);
    ASSERT_FALSE (parameters.empty()) << "no golden identity";

    ProcessorRenderer host (*processor, rate(), 256);
    auto broken = cskl::test::BrokenHostValues::all();
    broken.times.clear();
    const auto result = cskl::test::walkBrokenHostValues (host, parameters, 256, broken, false);
    EXPECT_EQ (result.firstFault, "");
}

// Nothing in the formats keeps a play head from reporting a NaN, infinite or absurd position or
// tempo for a block while playing: from the next block on the output is finite.
TEST_P (EveryRate, BrokenPlayHeadReportsLeaveTheOutputFiniteFromTheNextBlock)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    ProcessorRenderer host (*processor, rate(), 256);
    auto broken = cskl::test::BrokenHostValues::all();
    broken.parameterValues.clear();
    const auto result = cskl::test::walkBrokenHostValues (host, {}, 256, broken, false);
    EXPECT_EQ (result.firstFault, "");
}

INSTANTIATE_TEST_SUITE_P (Conformance, EveryRate,
                          ::testing::Combine (::testing::ValuesIn (subjectsUnderTest()), ::testing::ValuesIn (sampleRates())),
                          printSubjectAndRate);
} // namespace
} // namespace cskl::conformance
