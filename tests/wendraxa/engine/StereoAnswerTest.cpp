// Answers keep the two memory channels apart, each voice panned by its place; a replay plays the
// answer again in the middle at unity gain.
#include "WendraxaForTests.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using wnd::test::noisePhrase;
using wnd::test::setPlain;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

struct StereoRig
{
    StereoRig()
    {
        processor->setNonRealtime (true);
        processor->prepareToPlay (kRate, kBlock);
    }

    // Renders the two channels from where the last render stopped.
    void play (const std::vector<float>& inLeft, const std::vector<float>& inRight, size_t from, size_t to)
    {
        for (size_t done = from; done < to; done += kBlock)
        {
            const int n = (int) std::min<size_t> (kBlock, to - done);
            juce::AudioBuffer<float> buffer (2, n);
            buffer.copyFrom (0, 0, inLeft.data() + done, n);
            buffer.copyFrom (1, 0, inRight.data() + done, n);
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
            for (int i = 0; i < n; ++i)
            {
                left.push_back (buffer.getSample (0, i));
                right.push_back (buffer.getSample (1, i));
            }
        }
    }

    std::unique_ptr<WendraxaProcessor> processor = wnd::test::makeProcessor();
    std::vector<float> left, right;
};

// From `at` on (past the 3 ms fade-in), each output channel is its own input channel's segment
// times `gain`.
void expectSegment (const StereoRig& rig, const std::vector<float>& inLeft, const std::vector<float>& inRight,
                    const wnd::dsp::Segment& segment, int64_t at, double gain, const char* what)
{
    ASSERT_LT (at + 12000, (int64_t) rig.left.size()) << what;
    for (int64_t k = 144; k < 12000; ++k)
    {
        const auto source = (size_t) (segment.start + k);
        ASSERT_NEAR (rig.left[(size_t) (at + k)], gain * inLeft[source], 2e-5f) << what << ", left at offset " << k;
        ASSERT_NEAR (rig.right[(size_t) (at + k)], gain * inRight[source], 2e-5f) << what << ", right at offset " << k;
    }
}
} // namespace

TEST (WendraxaStereoAnswer, ChannelsStayApartAndAReplayPlaysInTheMiddleAtUnity)
{
    StereoRig rig;
    wnd::test::plainAnswers (*rig.processor);
    setPlain (*rig.processor, "voices", 1.0f); // two voices, at -0.6 and +0.6

    const int total = (int) (2.5 * kRate);
    const auto inLeft = noisePhrase (total, 7000, 20000, 0.3f, 3);
    const auto inRight = noisePhrase (total, 7000, 20000, 0.3f, 11);
    rig.play (inLeft, inRight, 0, (size_t) (1.85 * kRate) / kBlock * kBlock);

    ASSERT_EQ (rig.processor->detector.phraseTotal.load(), 1);
    const auto phrase = rig.processor->detector.phrase (0);
    wnd::dsp::Plan plan;
    ASSERT_TRUE (rig.processor->transcript.read (1, plan));
    ASSERT_EQ (plan.count, 1);
    EXPECT_EQ (rig.processor->answerCount.load(), 2) << "one answer per voice";

    // Both voices play the phrase: panned at +-0.6 (angles (x + 1) pi / 4) and each at 1 / sqrt 2,
    // every channel hears cos + sin of the angle of its own channel's memory.
    const double pi = 3.14159265358979323846;
    const double theta = 0.4 * pi / 4.0;
    expectSegment (rig, inLeft, inRight, plan.segments[0], phrase.end + 24000, std::cos (theta) + std::sin (theta), "answer");

    // After the answers, a replay of answer 1 plays it alone, in the middle, at unity.
    const size_t now = rig.left.size();
    ASSERT_GT ((int64_t) now, phrase.end + 24000 + (plan.segments[0].end - plan.segments[0].start) + 2000);
    ASSERT_FALSE (rig.processor->viewActive[0].load());
    ASSERT_FALSE (rig.processor->viewActive[1].load());
    rig.processor->replayRequest.store (1);
    rig.play (inLeft, inRight, now, (size_t) total);
    expectSegment (rig, inLeft, inRight, plan.segments[0], (int64_t) now, 1.0, "replay");
}
