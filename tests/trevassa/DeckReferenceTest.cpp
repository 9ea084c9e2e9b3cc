// The three voices heard against three plain reference decks: the signal deck (seed 4097) on the
// stereo input, Tape L (8194) on the left channel and Tape R (12291) on the right, each placed by
// its pan, summed. Decks seeded otherwise wow, flutter and wander differently and show in the
// samples.
#include "TrevassaRig.h"

#include "tapedeck/ReferenceTapeDeck.h"
#include "tapedeck/ToneMix.h"

#include <gtest/gtest.h>


namespace
{
using bvx::reference::ReferenceTapeDeck;
using bvx::reference::toneMix;

TEST (TrevassaDeckReference, ThreeVoicesFollowTheReferenceDecksWithTheirSeeds)
{
    trevassa_test::Rig rig;
    // The Pro page, every tape source moving, both tapes driven.
    const std::pair<const char*, float> values[] = {
        { "mode", 1.0f },      { "output", 0.0f },     { "s_drive", 0.0f },   { "s_level", -2.0f },  { "s_invert", 0.0f },
        { "s_mute", 0.0f },    { "l_delay", 15.0f },   { "l_rate", 0.7f },    { "l_depth", 1.2f },   { "l_wow", 45.0f },
        { "l_flutter", 30.0f }, { "l_drive", 60.0f },   { "l_lowcut", 20.0f }, { "l_highcut", 20000.0f }, { "l_level", -1.0f },
        { "l_pan", -60.0f },   { "l_invert", 0.0f },   { "l_mute", 0.0f },    { "l_shape", 2.0f },   { "r_delay", 24.0f },
        { "r_rate", 1.1f },    { "r_depth", 2.0f },    { "r_wow", 55.0f },    { "r_flutter", 25.0f }, { "r_drive", 35.0f },
        { "r_lowcut", 70.0f }, { "r_highcut", 11000.0f }, { "r_level", -4.0f }, { "r_pan", 70.0f },  { "r_invert", 1.0f },
        { "r_mute", 0.0f },    { "r_shape", 1.0f },
    };
    for (const auto& [id, value] : values)
        rig.set (id, value);
    rig.prepare();

    constexpr int n = 48000; // whole blocks of 480
    const auto inL = toneMix (n, 48000.0), inR = toneMix (n, 48000.0, 1.3);
    const auto out = rig.render ({ inL, inR }, trevassa_test::BlockPlan::fixed (480));

    const auto raw = [&rig] (const std::string& id) { return rig.value (id); };
    ReferenceTapeDeck signal, tapeL, tapeR;
    signal.settings.levelDb = rig.value ("s_level");
    tapeL.settings = bvx::reference::deckFromParameters (raw, 'l');
    tapeR.settings = bvx::reference::deckFromParameters (raw, 'r');
    for (auto* deck : { &signal, &tapeL, &tapeR })
        deck->updateFilters();
    signal.prepare (48000.0, 4097);
    tapeL.prepare (48000.0, 8194);
    tapeR.prepare (48000.0, 12291);

    std::vector<float> left (n, 0.0f), right (n, 0.0f);
    for (int start = 0; start < n; start += 480)
    {
        float* outL = left.data() + start;
        float* outR = right.data() + start;
        signal.process (inL.data() + start, inR.data() + start, outL, outR, 480);
        tapeL.process (inL.data() + start, nullptr, outL, outR, 480);
        tapeR.process (inR.data() + start, nullptr, outL, outR, 480);
    }

    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<size_t> (i);
        ASSERT_NEAR (out[0][k], left[k], 3e-4f) << "left, sample " << i;
        ASSERT_NEAR (out[1][k], right[k], 3e-4f) << "right, sample " << i;
    }
}
} // namespace
