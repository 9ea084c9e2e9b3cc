/*
 * Turns one detected phrase into the plans of one to three voices and checks the numbering, seeds,
 * gains and transcript that go with them. The fixture plays plucks into a listening rig until the
 * detector has a phrase, and answer() then plans from it, moving the shared serial, transcript and
 * answer count on with each successful call. Expected plans come from makePlan() with the seed of
 * the same answer number, which is also how speculation foresees them. The last test needs no
 * phrase: it turns a plan built by hand into render jobs.
 */
#include "ListeningRig.h"

#include "wendraxa/engine/dsp/AnswerStart.h"
#include "wendraxa/engine/dsp/Dice.h"
#include "wendraxa/engine/dsp/Planner.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{

using namespace wnd::dsp;
using wnd::test::ListeningRig;

struct Answering : testing::Test
{
    // The half second of silence after the plucks lets the phrase close before phrase(0) is read.
    // The transcript is cleared so that reading a number not yet written fails.
    Answering()
    {
        rig.silence(4800);
        wnd::test::playPlucks(rig, 7, 4800);
        rig.silence(24000);
        phrase = rig.detector.phrase(0);
        settings.cheek = 0.8f;
        transcript.clear();
    }

    // The parameter lowest is the oldest frame the memory still holds. Calls are not repeatable:
    // each one that starts voices advances serial, and with it the seeds of the next.
    AnswerStart answer(int voices, int64_t lowest = 0)
    {
        return planAnswer(rig.detector, phrase, lowest, 48000.0, settings, kDice, voices, serial, transcript, answerCount);
    }

    static constexpr uint64_t kDice = 17;
    ListeningRig rig;
    PhraseDetector::Phrase phrase;
    Settings settings;
    Transcript transcript;
    // The last number given out, so the next voice gets serial + 1.
    int64_t serial = 0;
    std::atomic<int64_t> answerCount{0};
};

// Every field alike, compared one by one: a copied plan need not carry the padding between them.
bool samePlan(const Plan& a, const Plan& b)
{
    // The tuple holds references into the segment, so the parameter must be a reference too; with
    // a copy they would dangle.
    const auto fieldsOf = [](const wnd::dsp::Segment& s) {
        return std::tie(s.start, s.end, s.reversed, s.displaced, s.source, s.pieces, s.semitones, s.rate, s.filter,
                        s.cutoff, s.swell, s.repeat);
    };
    if (std::tie(a.count, a.snippets, a.shuffled, a.phraseReversed, a.dropped, a.repeated, a.answer)
        != std::tie(b.count, b.snippets, b.shuffled, b.phraseReversed, b.dropped, b.repeated, b.answer))
        return false;
    // Compares the whole array, including the segments beyond count.
    for (size_t k = 0; k < a.segments.size(); ++k)
        if (fieldsOf(a.segments[k]) != fieldsOf(b.segments[k]))
            return false;
    return true;
}

TEST_F(Answering, ThreeVoicesGetThreeNumbersPlansAndTranscriptEntries)
{
    serial = 4;
    const auto start = answer(3);
    EXPECT_EQ(start.voices, 3);
    EXPECT_EQ(start.started, 3);
    // Three voices at 1/sqrt(3), about 0.577, together have the power of one at full gain.
    EXPECT_FLOAT_EQ(start.voiceGain, 1.0f / std::sqrt(3.0f));
    EXPECT_EQ(serial, 7);
    // The count started at 0, not 4, so 7 shows that it is set to the last number rather than
    // raised by 3.
    EXPECT_EQ(answerCount.load(), 7);

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const int64_t number = 5 + i;
        Plan expected = makePlan(rig.detector, phrase, 0, 48000.0, settings, answerSeed(kDice, number));
        expected.answer = number;
        const Plan& plan = start.plans[static_cast<size_t>(i)];
        EXPECT_EQ(plan.answer, number);
        EXPECT_EQ(plan.count, expected.count);
        EXPECT_EQ(plan.segments[0].start, expected.segments[0].start);
        Plan written;
        ASSERT_TRUE(transcript.read(number, written));
        EXPECT_EQ(written.answer, number);
        EXPECT_EQ(written.count, plan.count);
        EXPECT_EQ(written.segments[0].start, plan.segments[0].start);
        const auto gains = panGains(panPosition(3, i));
        EXPECT_EQ(start.gains[static_cast<size_t>(i)].left, gains.left);
        EXPECT_EQ(start.gains[static_cast<size_t>(i)].right, gains.right);
    }
    EXPECT_FALSE(samePlan(start.plans[0], start.plans[1])); // each voice answers in its own way
}

TEST_F(Answering, SpeculationPredictsThePlansTheVoicesWillPlay)
{
    serial = 11;
    Plan predicted[2];
    // Has to run before answer(), which moves serial on. From 11, the two voices get numbers 12
    // and 13.
    for (int i = 0; i < 2; ++i)
        predicted[i] = makePlan(rig.detector, phrase, 0, 48000.0, settings, answerSeed(kDice, serial + 1 + i));

    const auto start = answer(2);
    for (int i = 0; i < 2; ++i)
    {
        Plan played = start.plans[static_cast<size_t>(i)];
        // planAnswer() stamps the number into the plan while makePlan() leaves it at 0, so it is
        // cleared before comparing.
        played.answer = 0;
        EXPECT_TRUE(samePlan(played, predicted[i])) << i;
    }
}

TEST_F(Answering, TooShortAPhraseStartsNothingAndUsesNoNumber)
{
    serial = 3;
    answerCount = 3;
    // The memory no longer holds all but the last 10 ms of the phrase.
    const auto start = answer(2, phrase.end - 480);
    EXPECT_EQ(start.started, 0);
    EXPECT_EQ(serial, 3);
    EXPECT_EQ(answerCount.load(), 3);
    Plan plan;
    EXPECT_FALSE(transcript.read(4, plan));
}

TEST_F(Answering, PlanningAnAnswerNeverAllocates)
{
    cskl::test::AllocationGuard guard;
    for (int n = 0; n < 50; ++n)
        answer(1 + n % 3);
    // The guard counts from its construction, after the fixture has set up its buffers.
    EXPECT_EQ(guard.allocations(), 0u);
    EXPECT_EQ(serial, 99); // 1 + 2 + 3 voices in turn
}

TEST(SpeculatedJobs, FirstFourSegmentsThatNeedRenderingWithTheirDueTimes)
{
    Plan plan;
    plan.count = 6;
    const struct
    {
        int64_t frames;
        float semitones;
        float rate;
    } segments[] = {{4800, 0.0f, 1.0f}, {4800, 12.0f, 1.0f}, {4801, 0.0f, 2.0f}, {3000, 0.0f, 0.5f}, {960, 7.0f, 1.0f}, {960, 7.0f, 1.0f}};
    // Segments lie end to end from frame 1000, so segment 1 starts at 1000 + 4800 = 5800.
    int64_t position = 1000;
    for (int i = 0; i < plan.count; ++i)
    {
        auto& s = plan.segments[static_cast<size_t>(i)];
        s.start = position;
        s.end = position + segments[i].frames;
        s.semitones = segments[i].semitones;
        s.rate = segments[i].rate;
        position = s.end;
    }

    std::array<SpeculatedJob, 4> jobs;
    // Segment 0 is unchanged and needs no job, yet its 4800 frames still delay the ones after it.
    // Jobs come from segments 1, 2 and 3, and the last lasts 3000 / 0.5 = 6000 frames.
    ASSERT_EQ(speculatedJobs(plan, 500, jobs), 3);
    // Segment 2 lasts 4801 / 2 = 2400.5, rounded away from zero to 2401 frames.
    EXPECT_EQ(jobs[0].segment.start, 5800);
    EXPECT_EQ(jobs[0].due, 500 + 4800);
    EXPECT_EQ(jobs[0].length, 4800);
    EXPECT_EQ(jobs[1].due, 500 + 9600);
    EXPECT_EQ(jobs[1].length, 2401);
    EXPECT_EQ(jobs[2].due, 500 + 9600 + 2401);
    EXPECT_EQ(jobs[2].length, 6000);

    // An answer already due is wanted at once.
    ASSERT_EQ(speculatedJobs(plan, -300, jobs), 3);
    // The start counts as 0 rather than -300, which would have given 4500.
    EXPECT_EQ(jobs[0].due, 4800);
}

} // namespace
