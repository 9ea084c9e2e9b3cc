// Playing on within the waiting time drops the pending answer (the new phrase gets its own); a
// phrase cut at the maximum length keeps its answer although playing goes on.
#include "ProcessorRig.h"

#include <gtest/gtest.h>

namespace
{
using wnd::test::noisePhrase;
using wnd::test::ProcessorRig;
using wnd::test::setPlain;

constexpr double kRate = 48000.0;
constexpr int64_t kWaiting = 24000; // patience 0.5 s

// The answer numbered 1 is the given phrase itself, sounding from `at` on; nothing sounds before.
void expectFirstAnswer (const ProcessorRig& rig, const std::vector<float>& input, const wnd::dsp::PhraseDetector::Phrase& phrase,
                        int64_t at, int64_t checked)
{
    wnd::dsp::Plan plan;
    ASSERT_TRUE (rig.processor->transcript.read (1, plan));
    ASSERT_EQ (plan.count, 1);
    const auto& segment = plan.segments[0];
    EXPECT_EQ (segment.end, phrase.end);
    ASSERT_LT (at + checked, (int64_t) rig.left.size());

    for (int64_t i = 0; i < at; ++i)
        ASSERT_EQ (rig.left[(size_t) i], 0.0f) << "sound before the answer at " << i;
    for (int64_t k = 144; k < checked; ++k)
        ASSERT_NEAR (rig.left[(size_t) (at + k)], input[(size_t) (segment.start + k)], 1e-5f) << "offset " << k;
}
} // namespace

TEST (WendraxaCancelOnResume, PlayingOnWithinTheWaitingTimeDropsThePendingAnswer)
{
    ProcessorRig rig;
    wnd::test::plainAnswers (*rig.processor);
    setPlain (*rig.processor, "patience", 0.5f);

    // The first phrase closes 12000 samples after its end; the second starts before its answer
    // is due and is still playing when it would be.
    const int total = (int) (3.4 * kRate);
    auto input = noisePhrase (total, 7000, 20000, 0.3f, 3);
    const auto second = noisePhrase (total, 45000, 60000, 0.3f, 8);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] += second[i];
    rig.play (input);

    ASSERT_EQ (rig.processor->detector.phraseTotal.load(), 2);
    const auto first = rig.processor->detector.phrase (0);
    const auto resumed = rig.processor->detector.phrase (1);
    ASSERT_LT (resumed.start, first.end + kWaiting);
    ASSERT_GT (resumed.end, first.end + kWaiting);

    EXPECT_EQ (rig.processor->answerCount.load(), 1) << "only the second phrase is answered";
    expectFirstAnswer (rig, input, resumed, resumed.end + kWaiting, 20000);
}

TEST (WendraxaCancelOnResume, APhraseCutAtTheMaximumLengthKeepsItsAnswer)
{
    ProcessorRig rig;
    wnd::test::plainAnswers (*rig.processor);
    setPlain (*rig.processor, "patience", 0.5f);

    // Nine seconds of playing without a pause: cut at eight, and playing goes on at the cut.
    const int total = (int) (9.4 * kRate);
    const auto input = noisePhrase (total, 7000, (int) (9.0 * kRate), 0.3f, 5);
    rig.play (input);

    ASSERT_GE (rig.processor->detector.phraseTotal.load(), 1);
    const auto cut = rig.processor->detector.phrase (0);
    EXPECT_TRUE (cut.byLength);
    EXPECT_EQ (cut.end - cut.start, (int64_t) (8.0 * kRate));
    expectFirstAnswer (rig, input, cut, cut.end + kWaiting, 12000);
}
