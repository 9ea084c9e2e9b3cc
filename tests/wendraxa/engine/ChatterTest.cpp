// Chatter: the answers fed back into what the memory hears, scaled by the chatter amount (boosted
// above 90 %) and held under a limit by a peak follower: 0.7, or seven tenths of the loudest
// input heard when the amount is boosted. Checked sample by sample against the memory's frames
// while an answer plays into silence.
#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using wnd::test::noisePhrase;
using wnd::test::ProcessorRig;
using wnd::test::setPlain;

constexpr double kRate = 48000.0;
} // namespace

TEST (WendraxaChatter, TheMemoryHearsTheAnswersBoostedAndLimited)
{
    const struct
    {
        float chatter, amplitude;
    } cases[] = { { 30.0f, 0.3f }, { 90.0f, 0.95f }, { 95.0f, 0.3f }, { 100.0f, 0.3f }, { 100.0f, 0.9f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("chatter " + std::to_string (c.chatter) + ", phrase at " + std::to_string (c.amplitude));
        ProcessorRig rig;
        wnd::test::plainAnswers (*rig.processor);
        setPlain (*rig.processor, "chatter", c.chatter);

        const int total = (int) (1.6 * kRate);
        const auto input = noisePhrase (total, 7000, 20000, c.amplitude);
        rig.play (input);

        ASSERT_GE (rig.processor->detector.phraseTotal.load(), 1);
        const auto phrase = rig.processor->detector.phrase (0);
        const int64_t answerStart = phrase.end + 24000;
        const int64_t answerEnd = answerStart + 18000;
        ASSERT_LT (answerEnd, (int64_t) total);

        // The amount, boosted above 0.9, and the limit.
        double a = c.chatter / 100.0;
        float inputPeak = 0.0f;
        for (int64_t i = 0; i < answerStart; ++i)
            inputPeak = std::max (inputPeak, std::abs (input[(size_t) i]));
        const double limit = a > 0.9 ? std::min (inputPeak * 0.7, 0.7) : 0.7;
        if (a > 0.9)
            a = (a - 0.9) * 2.5 + 0.9;

        // The answer sounds alone at the output (mix 100, no fog, no room, no limiter), so the
        // output is the voices' sum; the memory then holds it as chatter.
        const double release = std::exp (-1.0 / (0.2 * kRate));
        double level = 0.0;
        bool limited = false;
        const int64_t now = rig.processor->memory.writePosition.load();

        for (int64_t i = answerStart - 200; i < answerEnd; ++i)
        {
            double chatter = a * rig.left[(size_t) i];
            level = std::max (level * release, std::abs (chatter));
            if (level > limit)
            {
                chatter *= limit / level;
                limited = true;
            }
            const float heard = rig.processor->memory.read (0, i, now);
            ASSERT_NEAR (heard, chatter, 2e-6 + 2e-5 * std::abs (chatter)) << "memory frame " << i;
            ASSERT_EQ (rig.processor->memory.read (1, i, now), heard) << "memory frame " << i;
        }

        EXPECT_EQ (limited, c.chatter > 90.0f || c.amplitude > 0.9f) << "the limit should act in these cases only";
    }
}
