// Pause on stop: when the transport stops, the answers fade out linearly over 50 ms (in whole
// samples, from the first sample of the stopped block) and then stop.
#include "ProcessorRig.h"

#include <gtest/gtest.h>

namespace
{
using wnd::test::noisePhrase;
using wnd::test::ProcessorRig;
using wnd::test::setPlain;

// Plays the phrase with the transport rolling and stops it at `stopAt` (a block boundary), or
// never when `stopAt` is 0.
std::unique_ptr<ProcessorRig> render (double rate, const std::vector<float>& input, size_t stopAt)
{
    auto rig = std::make_unique<ProcessorRig> (rate, 512);
    wnd::test::plainAnswers (*rig->processor);
    setPlain (*rig->processor, "pauseOnStop", 1.0f);
    rig->playHead.state = { true, 120.0, 4, 4, 0.0, true };
    const size_t first = stopAt > 0 ? stopAt : input.size();
    rig->play (std::vector<float> (input.begin(), input.begin() + (long) first));
    if (stopAt > 0)
    {
        rig->playHead.state.playing = false;
        rig->play (std::vector<float> (input.begin() + (long) stopAt, input.end()));
    }
    return rig;
}
} // namespace

TEST (WendraxaPauseFade, AnswersFadeOutOverFiftyMillisecondsWhenTheTransportStops)
{
    for (const double rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE ("rate " + std::to_string (rate));
        const int total = (int) (1.5 * rate);
        const auto input = noisePhrase (total, (int) (0.15 * rate), (int) (0.5 * rate), 0.3f);

        // The answer starts half a second after the phrase has ended; stop a tenth of a second later.
        const auto playing = render (rate, input, 0);
        const auto phrase = playing->processor->detector.phrase (0);
        const size_t stopAt = (size_t) (phrase.end + (int64_t) (0.6 * rate)) / 512 * 512;
        const auto stopped = render (rate, input, stopAt);

        const int length = (int) std::floor (0.05 * rate);
        const float step = -1.0f / (float) length;
        float gain = 1.0f;
        double loudest = 0.0;

        for (size_t i = 0; i < stopAt; ++i)
            ASSERT_EQ (stopped->left[i], playing->left[i]) << "before the stop at " << i;

        for (int k = 0; k < length + 2000; ++k)
        {
            gain = k < length - 1 ? gain + step : 0.0f;
            const size_t i = stopAt + (size_t) k;
            loudest = std::max (loudest, (double) std::abs (playing->left[i]));
            ASSERT_NEAR (stopped->left[i], gain * playing->left[i], 1e-6) << "at " << k << " samples after the stop";
            ASSERT_NEAR (stopped->right[i], gain * playing->right[i], 1e-6) << "at " << k << " samples after the stop";
        }

        EXPECT_GT (loudest, 0.1) << "the answer was sounding when the transport stopped";
        EXPECT_FALSE (stopped->processor->viewActive[0].load()) << "the voice stops once faded";
    }
}
