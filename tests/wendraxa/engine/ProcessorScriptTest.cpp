/*
 * Renders noise phrases through a processor and checks when its answers start, how sync and the
 * transport shape them, and what requests and switches do to the schedule and the memory. The grid
 * test works out the due sample from the detected phrase, while the bounce test renders one signal
 * twice on the same processor and compares the samples. The scripts go through one parameterized
 * test, with a new rig for each row. Requests are stored as flags that take effect when a block is
 * processed, so an action renders a block before it looks at the result.
 */
#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{

using wnd::test::noisePhrase;
using wnd::test::ProcessorRig;
using wnd::test::setPlain;

constexpr double kRate = 48000.0;

// The output from `at` on is the answer plan's single segment played straight from the input.
void expectAnswerAt(const ProcessorRig& rig, const std::vector<float>& input, int64_t at)
{
    // The rig plays the input from sample 0, so positions in the memory are also positions in the
    // input and segment.start can index it directly. A failed ASSERT leaves only this helper; the
    // calling test goes on.
    wnd::dsp::Plan plan;
    ASSERT_TRUE(rig.processor->transcript.read(1, plan));
    ASSERT_EQ(plan.count, 1);
    const auto& segment = plan.segments[0];
    // Keeps the index at + k below inside the rendered output.
    ASSERT_LT(at + (segment.end - segment.start), static_cast<int64_t>(rig.left.size()));
    for (int64_t i = 0; i < at; ++i)
        ASSERT_EQ(rig.left[static_cast<size_t>(i)], 0.0f) << "sound before the answer at " << i;
    // Leaves out the first 144 samples, the 3 ms fade-in, and the last 2000, where the output need
    // not equal the input.
    for (int64_t k = 144; k < segment.end - segment.start - 2000; ++k)
        ASSERT_NEAR(rig.left[static_cast<size_t>(at + k)], input[static_cast<size_t>(segment.start + k)], 1e-5f) << "offset " << k;
}

// Synced at 120 bpm with "1/4", the answer waits one beat and then lands 3 ms (144 samples)
// before the next beat line at or after that.
TEST(WendraxaSync, AnswerLandsOneLeadBeforeAGridLine)
{
    // At 0.37 the beat lines no longer fall on multiples of 24000 samples, so snapping by sample
    // count instead of song position would fail.
    for (const double startPpq : { 0.0, 0.37 })
    {
        ProcessorRig rig;
        wnd::test::plainAnswers(*rig.processor);
        setPlain(*rig.processor, "sync", 1.0f);
        rig.playHead.state = { true, 120.0, 4, 4, startPpq, true };
        const int total = static_cast<int>(3.0 * kRate);
        const auto input = noisePhrase(total, 7000, 30000, 0.3f);
        rig.play(input);

        // Read back after rendering, because the answer is timed from the end the detector found,
        // not from the length given to noisePhrase.
        const auto phrase = rig.processor->detector.phrase(0);
        const double beat = 24000.0;
        const double unsnapped = static_cast<double>(phrase.end + 24000);
        // Song position (in beats) of the unsnapped time plus the lead, rounded up to a beat line.
        const double line = std::ceil((unsnapped + 144.0) / beat + startPpq - 1e-9);
        // Turns the beat line back into samples and takes off the lead. If phrase.end were 37000,
        // the unsnapped time would be 61000: from 0.0 the line is 3 and the answer starts at
        // 71856, from 0.37 the line is also 3 but lies at 63120, giving 62976. The 1e-9 above
        // stops rounding error from pushing a time exactly on a line to the next one.
        const auto expected = static_cast<int64_t>(std::llround((line - startPpq) * beat)) - 144;
        SCOPED_TRACE(startPpq);
        expectAnswerAt(rig, input, expected);
    }
}

// A bounce with the transport started afresh renders the same answers every time.
TEST(WendraxaSync, EveryBounceRendersTheSameAnswers)
{
    ProcessorRig rig;
    setPlain(*rig.processor, "sync", 1.0f);
    setPlain(*rig.processor, "cheek", 100.0f);
    setPlain(*rig.processor, "voices", 2.0f);
    const int total = static_cast<int>(5.0 * kRate);
    auto input = noisePhrase(total, 4000, 20000, 0.3f);
    // Starts at 70000, well after the first phrase ends at 24000, so adding the two signals
    // overlaps nothing.
    const auto second = noisePhrase(total, 70000, 40000, 0.3f, 8);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] += second[i];

    std::vector<std::vector<float>> bounces;
    for (int pass = 0; pass < 2; ++pass)
    {
        // Both passes use the same processor, so anything left over from the first would show in
        // the second.
        rig.playHead.state = { true, 100.0, 4, 4, 0.0, false };
        // While stopped the rig does not advance the play head, so the song position is still 0.0
        // when playing starts.
        rig.silence(4096); // stopped between bounces
        // Drops the stopped stretch so that index 0 is the first sample of the bounce in both
        // passes.
        rig.left.clear();
        rig.playHead.state.playing = true;
        rig.play(input);
        bounces.push_back(rig.left);
        // Without an answer in each pass, two silent renders would compare equal and prove
        // nothing.
        EXPECT_GE(rig.processor->answerCount.load(), 1);
    }
    ASSERT_EQ(bounces[0].size(), bounces[1].size());
    for (size_t i = 0; i < bounces[0].size(); ++i)
        ASSERT_EQ(bounces[0][i], bounces[1][i]) << "at " << i;
}

// Scripted requests and switches against what they must do to the schedule and the memory.
struct Script
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    std::function<void(ProcessorRig&)> setUp;  // before the phrase
    std::function<void(ProcessorRig&)> action; // right after the phrase has closed
    // Must be set, as it is called without a test for empty; the other two may be left as {}.
    std::function<void(ProcessorRig&)> check;  // after 1.5 s more
};

class WendraxaScript : public ::testing::TestWithParam<Script>
{
};

TEST_P(WendraxaScript, DoesWhatItSays)
{
    ProcessorRig rig;
    wnd::test::plainAnswers(*rig.processor);
    // The wait has to outlast the first second of rendering, since several actions need an answer
    // that is still pending.
    setPlain(*rig.processor, "patience", 1.0f);
    if (GetParam().setUp)
        GetParam().setUp(rig);
    // The noise covers samples 4800 to 28800; the 19200 silent samples after it let the detector
    // close the phrase.
    rig.play(noisePhrase(static_cast<int>(1.0 * kRate), 4800, 24000, 0.3f));
    if (GetParam().action)
        GetParam().action(rig);
    rig.silence(static_cast<int>(1.5 * kRate));
    GetParam().check(rig);
}

const Script kScripts[] = {
    { "PhraseIsAnsweredWhenDue", {}, {},
      [](auto& r) {
          // The schedule is empty again once the answer has started: -1 means none is pending, a
          // positive value is the wait left.
          EXPECT_EQ(r.processor->answerCount.load(), 1);
          EXPECT_EQ(r.processor->pendingAnswerSamples.load(), -1);
      } },
    { "AnswerNowStartsAtOnce", {},
      [](auto& r) {
          ASSERT_GT(r.processor->pendingAnswerSamples.load(), 0);
          r.processor->answerNow.store(true);
          r.silence(512);
          EXPECT_EQ(r.processor->answerCount.load(), 1);
          EXPECT_TRUE(r.processor->viewActive[0].load());
          EXPECT_EQ(r.processor->pendingAnswerSamples.load(), -1);
      },
      [](auto& r) { EXPECT_EQ(r.processor->answerCount.load(), 1) << "the scheduled answer was dropped"; } },
    { "ForgetEmptiesTheMemoryAndDropsTheAnswer", {},
      [](auto& r) {
          r.processor->forgetNow.store(true);
          r.silence(512);
          // The memory is emptied before the block is recorded, so exactly that block's 512
          // samples remain.
          EXPECT_EQ(r.processor->memory.fill.load(), 512);
      },
      [](auto& r) { EXPECT_EQ(r.processor->answerCount.load(), 0); } },
    { "ForgetSwitchActsOnItsRisingEdge", {},
      [](auto& r) { setPlain(*r.processor, "forget", 1.0f); },
      [](auto& r) {
          EXPECT_EQ(r.processor->answerCount.load(), 0);
          // The 72000 samples of silence take 140 full blocks and one of 320. Forgetting again on
          // each block while the switch is held would leave just those 320.
          EXPECT_EQ(r.processor->memory.fill.load(), static_cast<int64_t>(1.5 * kRate)) << "held on, it forgets only once";
      } },
    { "FreezeHearsNothing", [](auto& r) { setPlain(*r.processor, "freeze", 1.0f); }, {},
      [](auto& r) {
          EXPECT_EQ(r.processor->detector.phraseTotal.load(), 0);
          EXPECT_EQ(r.processor->memory.fill.load(), 0);
          EXPECT_EQ(r.processor->answerCount.load(), 0);
      } },
    { "FreezeAfterThePhraseStillAnswersFromMemory", {},
      [](auto& r) { setPlain(*r.processor, "freeze", 1.0f); },
      [](auto& r) { EXPECT_EQ(r.processor->answerCount.load(), 1); } },
    { "PauseOnStopFreezesAndDropsRequests",
      [](auto& r) {
          setPlain(*r.processor, "pauseOnStop", 1.0f);
          r.playHead.state = { true, 120.0, 4, 4, 0.0, true };
      },
      [](auto& r) {
          r.playHead.state.playing = false;
          r.silence(512);
          EXPECT_TRUE(r.processor->paused.load());
          EXPECT_EQ(r.processor->pendingAnswerSamples.load(), -1) << "entering the pause drops the schedule";
          // Posted during the pause; the check 1.5 s later still finds no answer.
          r.processor->answerNow.store(true);
      },
      [](auto& r) {
          EXPECT_EQ(r.processor->answerCount.load(), 0);
          EXPECT_TRUE(r.processor->memory.frozen.load());
      } },
    { "ReplayPlaysAnAnswerAgainOnTheFirstVoice", {}, {},
      [](auto& r) {
          ASSERT_EQ(r.processor->answerCount.load(), 1);
          // The first answer must have ended, or an active voice would say nothing about the
          // replay.
          ASSERT_FALSE(r.processor->viewActive[0].load());
          r.processor->replayRequest.store(1);
          r.silence(512);
          EXPECT_TRUE(r.processor->viewActive[0].load());
          EXPECT_EQ(r.processor->viewAnswer[0].load(), 1);
          EXPECT_EQ(r.processor->answerCount.load(), 1) << "a replay is no new answer";
          r.processor->replayRequest.store(9); // never answered: nothing happens
          r.silence(512);
          EXPECT_EQ(r.processor->viewAnswer[0].load(), 1);
      } },
    { "SyncStartEmptiesTheMemoryAndRestartsNumbering",
      [](auto& r) {
          setPlain(*r.processor, "sync", 1.0f);
          r.playHead.state = { true, 120.0, 4, 4, 0.0, true };
      },
      {},
      [](auto& r) {
          ASSERT_EQ(r.processor->answerCount.load(), 1);
          r.playHead.state.playing = false;
          // Stop and start are each given a block, as the processor sees the transport only while
          // processing. The position is not rewound, so the change to playing is what empties the
          // memory.
          r.silence(512);
          r.playHead.state.playing = true;
          r.silence(512);
          EXPECT_EQ(r.processor->memory.fill.load(), 512);
          r.play(noisePhrase(static_cast<int>(2.5 * kRate), 4800, 24000, 0.3f));
          wnd::dsp::Plan plan;
          EXPECT_TRUE(r.processor->transcript.read(1, plan));
          // Without the restart this second answer would bring the count to 2.
          EXPECT_EQ(r.processor->answerCount.load(), 1) << "numbers start again at 1";
      } },
};

INSTANTIATE_TEST_SUITE_P(Scripts, WendraxaScript, ::testing::ValuesIn(kScripts),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
