/*
 * Renders whole signals through the processor and checks the output sample by sample. One test
 * holds the answer to the recorded phrase in timing and content, one holds mix 0 to the plain
 * input, and one feeds broken samples and parameter values while asking for finite output.
 * ProcessorRenderer splits the input as its BlockPlan says and counts the allocations of the
 * render, which must stay at zero in the answer and safety tests.
 */
#include "WendraxaForTests.h"

#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using cskl::test::BlockPlan;
using cskl::test::ProcessorRenderer;
using wnd::test::makeProcessor;
using wnd::test::setPlain;

constexpr double kRate = 48000.0;

struct BlockCase
{
    // Becomes the suffix of the test's name, so GoogleTest accepts only letters, digits and
    // underscores here.
    const char* name;
    BlockPlan plan;
};

class AnswerTiming : public ::testing::TestWithParam<BlockCase>
{
};

// With no row playing, the answer is the phrase itself from its 3 ms pre-roll on, and it starts
// exactly the waiting time (0.5 s) after the phrase ends, whatever the block sizes.
TEST_P(AnswerTiming, AnswerIsThePhraseStartingTheWaitingTimeAfterItsEnd)
{
    auto processor = makeProcessor();
    wnd::test::plainAnswers(*processor);
    processor->setNonRealtime(true);
    // The largest block is 1024, which is also the upper limit of the random plan; a plan with
    // longer blocks would need a larger value.
    ProcessorRenderer renderer(*processor, kRate, 1024);
    ASSERT_TRUE(renderer.layoutAccepted());

    const int total = static_cast<int>(2.5 * kRate);
    const auto input = wnd::test::noisePhrase(total, 9600, 24000, 0.3f);
    const auto out = renderer.render({ input, input }, GetParam().plan);

    ASSERT_GE(processor->detector.phraseTotal.load(), 1);
    const auto phrase = processor->detector.phrase(0);
    wnd::dsp::Plan plan;
    ASSERT_TRUE(processor->transcript.read(1, plan));
    ASSERT_EQ(plan.count, 1);
    const auto& segment = plan.segments[0];
    EXPECT_EQ(segment.end, phrase.end);
    EXPECT_FALSE(segment.reversed);

    // The waiting time in samples: 0.5 s * 48000 = 24000.
    const int64_t answerStart = phrase.end + 24000;
    // The whole answer must fit into the render, or the comparison below would read past the end
    // of the output.
    ASSERT_LT(answerStart + (segment.end - segment.start), total);
    for (int64_t i = 0; i < answerStart; ++i)
        ASSERT_EQ(out[0][static_cast<size_t>(i)], 0.0f) << "sound before the answer at " << i;

    // Past the 3 ms fade-in and before the fade-out, sample for sample the phrase.
    const int64_t length = segment.end - segment.start;
    // It begins at 144 because 3 ms * 48 samples per ms = 144, and it leaves the last 2000
    // samples, about 42 ms, to the fade-out.
    for (int64_t k = 144; k < length - 2000; ++k)
    {
        const float expected = input[static_cast<size_t>(segment.start + k)];
        ASSERT_NEAR(out[0][static_cast<size_t>(answerStart + k)], expected, 1e-5f) << "at offset " << k;
        ASSERT_NEAR(out[1][static_cast<size_t>(answerStart + k)], expected, 1e-5f) << "at offset " << k;
    }
    EXPECT_EQ(renderer.allocationsInLastRender(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Blocks, AnswerTiming,
                         ::testing::Values(BlockCase { "fixed512", BlockPlan::fixed(512) },
                                           BlockCase { "random", BlockPlan::random(1, 1024, 11) }),
                         [](const auto& test) { return std::string(test.param.name); });

// Mix 0 leaves only the dry signal after the input gain: a mono track is heard on both sides.
TEST(ProcessorMix, MixZeroPassesTheInput)
{
    // With one input the renderer still gets two signals, but the right output must then follow
    // the left one. The two phrases differ in their last argument so that the sides can be told
    // apart.
    for (const int inputs : { 2, 1 })
    {
        auto processor = makeProcessor();
        setPlain(*processor, "mix", 0.0f);
        ProcessorRenderer renderer(*processor, kRate, 512, inputs, 2);
        ASSERT_TRUE(renderer.layoutAccepted());
        const int total = static_cast<int>(2.0 * kRate);
        const auto left = wnd::test::noisePhrase(total, 4800, 30000, 0.25f, 5);
        const auto right = wnd::test::noisePhrase(total, 4800, 30000, 0.25f, 9);
        const auto out = renderer.render({ left, right }, BlockPlan::random(1, 512, 4));
        for (size_t i = 0; i < out[0].size(); ++i)
        {
            ASSERT_NEAR(out[0][i], left[i], 1e-6f) << "inputs " << inputs << " at " << i;
            ASSERT_NEAR(out[1][i], inputs == 1 ? left[i] : right[i], 1e-6f) << "inputs " << inputs << " at " << i;
        }
    }
}

// Everything on at once, with broken samples and broken parameter values coming in: the output
// stays finite and the audio thread never allocates.
TEST(ProcessorSafety, NonFiniteInputAndParametersGiveFiniteOutputWithoutAllocation)
{
    auto processor = makeProcessor();
    setPlain(*processor, "cheek", 100.0f);
    setPlain(*processor, "voices", 2.0f);
    setPlain(*processor, "fog", 80.0f);
    setPlain(*processor, "chatter", 60.0f);
    ProcessorRenderer renderer(*processor, kRate, 1024);
    ASSERT_TRUE(renderer.layoutAccepted());

    const int total = static_cast<int>(6.0 * kRate);
    auto input = wnd::test::noisePhrase(total, 2000, 20000, 0.5f);
    const auto second = wnd::test::noisePhrase(total, 60000, 30000, 0.5f, 17);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] += second[i];
    // Two broken samples in a row, one NaN and one infinity, placed early so that nearly the whole
    // render follows them.
    input[30000] = std::numeric_limits<float>::quiet_NaN();
    input[30001] = std::numeric_limits<float>::infinity();

    // Called before each block with its first sample. Blocks hold at most 1024 samples, so several
    // of them start inside the window of 10000 and meet the NaN values.
    renderer.beforeBlock = [&](std::int64_t start, int) {
        if (start > 100000 && start < 110000)
            for (auto* id : { "mix", "room", "fog", "patience", "inputGain" })
                processor->parameters.getRawParameterValue(id)->store(std::numeric_limits<float>::quiet_NaN());
        if (start > 150000)
            setPlain(*processor, "halo", 1.0f);
    };
    const auto out = renderer.render({ input, input }, BlockPlan::random(1, 1024, 3));
    EXPECT_TRUE(cskl::test::allFinite(out[0].data(), total));
    EXPECT_TRUE(cskl::test::allFinite(out[1].data(), total));
    // Makes sure that answers were in fact played, as a silent output would be finite too.
    EXPECT_GT(processor->answerCount.load(), 0);
    EXPECT_EQ(renderer.allocationsInLastRender(), 0u);
}

} // namespace
