/*
 * Checks the gains and level of one to three voices, and the seed made from two numbers, against
 * fixed values. Each table row goes through panPosition and panGains, and the result must meet
 * both the listed gains and the power rule.
 */
#include "wendraxa/engine/dsp/Dice.h"
#include "wendraxa/engine/dsp/VoicePans.h"

#include <gtest/gtest.h>

namespace
{

using namespace wnd::dsp;

TEST(VoicePans, GainsFollowTheVoicesPositions)
{
    struct Case
    {
        int voices;
        int voice;
        float left;
        float right;
    };
    const Case cases[] = {
        {1, 0, 1.0f, 1.0f},
        {2, 0, 1.3450f, 0.4370f},
        {2, 1, 0.4370f, 1.3450f},
        {3, 0, 1.3870f, 0.2759f},
        {3, 1, 1.0f, 1.0f},
        {3, 2, 0.2759f, 1.3870f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.voices << " voices, voice " << c.voice);
        const auto gains = panGains(panPosition(c.voices, c.voice));
        EXPECT_NEAR(gains.left, c.left, 5e-4);
        EXPECT_NEAR(gains.right, c.right, 5e-4);
        // Equal power: the two gains always add up to the centre's power.
        EXPECT_NEAR(gains.left * gains.left + gains.right * gains.right, 2.0f, 1e-5);
    }
    // The gain is one over the root of the voice count, so the squared gains of all voices add up
    // to one: 3 x 0.57735 squared is 1.
    EXPECT_FLOAT_EQ(voiceGain(1), 1.0f);
    EXPECT_FLOAT_EQ(voiceGain(2), 0.70710678f);
    EXPECT_FLOAT_EQ(voiceGain(3), 0.57735027f);
}

TEST(VoicePans, ConsecutiveAnswersGetConsecutiveSeeds)
{
    EXPECT_EQ(answerSeed(1, 1), 1000004u);
    EXPECT_EQ(answerSeed(999, 3), 999u * 1000003u + 3u);
    // Modulo 2^64 the first factor is -1, so the expected seed is 2^64 - 1000002.
    EXPECT_EQ(answerSeed(0xFFFFFFFFFFFFFFFFULL, 1), 0xFFFFFFFFFFFFFFFFULL * 1000003ULL + 1ULL); // wraps, never traps
}

} // namespace
