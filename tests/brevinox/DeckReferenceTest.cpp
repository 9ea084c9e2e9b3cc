// Both decks heard against two plain reference decks: Deck A seeded 4097 and Deck B 8194, each
// with the spread parameter as a fraction (percent x 0.01), summed into the output. A spread read
// at any other strength, or decks seeded otherwise, moves the right channel's or every channel's
// delay and shows in the samples.
#include "BrevinoxRig.h"

#include "tapedeck/ReferenceTapeDeck.h"
#include "tapedeck/ToneMix.h"

#include <gtest/gtest.h>


namespace
{
using bvx::reference::ReferenceTapeDeck;
using bvx::reference::toneMix;

// Both decks moving on every source (Deck A with a random oscillator) and driven.
void setMovingDecks (brevinox_test::Rig& rig)
{
    const std::pair<const char*, float> values[] = {
        { "mode", 1.0f },      { "output", 0.0f },     { "a_delay", 4.0f },   { "a_rate", 1.7f },    { "a_depth", 1.5f },
        { "a_wow", 35.0f },    { "a_flutter", 45.0f }, { "a_drive", 50.0f },   { "a_lowcut", 20.0f }, { "a_highcut", 20000.0f },
        { "a_level", -1.0f },  { "a_pan", -30.0f },    { "a_invert", 0.0f },  { "a_mute", 0.0f },    { "a_shape", 2.0f },
        { "b_delay", 18.0f },  { "b_rate", 0.9f },     { "b_depth", 2.5f },   { "b_wow", 60.0f },    { "b_flutter", 40.0f },
        { "b_drive", 85.0f },  { "b_lowcut", 60.0f },  { "b_highcut", 12000.0f }, { "b_level", -3.0f }, { "b_pan", 45.0f },
        { "b_invert", 0.0f },  { "b_mute", 0.0f },     { "b_shape", 0.0f },
    };
    for (const auto& [id, value] : values)
        rig.set (id, value);
}

class BrevinoxSpread : public ::testing::TestWithParam<float>
{
};

TEST_P (BrevinoxSpread, DecksFollowTheReferenceDecksWithTheSpreadAsAFraction)
{
    const float spreadPercent = GetParam();
    brevinox_test::Rig rig;
    setMovingDecks (rig);
    rig.set ("spread", spreadPercent);
    ASSERT_TRUE (rig.prepare (2, 2));

    constexpr int n = 48000; // whole blocks of 480
    const auto inL = toneMix (n, 48000.0), inR = toneMix (n, 48000.0, 1.3);
    const auto out = rig.render ({ inL, inR }, brevinox_test::BlockPlan::fixed (480));

    const auto raw = [&rig] (const std::string& id) { return rig.value (id); };
    ReferenceTapeDeck deckA, deckB;
    deckA.settings = bvx::reference::deckFromParameters (raw, 'a');
    deckB.settings = bvx::reference::deckFromParameters (raw, 'b');
    deckA.settings.spread = deckB.settings.spread = spreadPercent * 0.01f;
    for (auto* deck : { &deckA, &deckB })
        deck->updateFilters();
    deckA.prepare (48000.0, 4097);
    deckB.prepare (48000.0, 8194);

    std::vector<float> left (n, 0.0f), right (n, 0.0f);
    for (int start = 0; start < n; start += 480)
        for (auto* deck : { &deckA, &deckB })
            deck->process (inL.data() + start, inR.data() + start, left.data() + start, right.data() + start, 480);

    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<size_t> (i);
        ASSERT_NEAR (out[0][k], left[k], 3e-4f) << "left, sample " << i;
        ASSERT_NEAR (out[1][k], right[k], 3e-4f) << "right, sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Brevinox, BrevinoxSpread, ::testing::Values (0.0f, 12.5f, 25.0f, 50.0f, 75.0f, 100.0f),
                          [] (const auto& info) { return "Spread" + std::to_string ((int) (info.param * 10.0f)) + "Permille"; });
} // namespace
