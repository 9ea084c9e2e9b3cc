// Deck B on the Easy page: the mapping's worked numbers, what the processor hands
// Deck B in each mode, and that switching pages never rewrites the Pro values.
#include "BrevinoxRig.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

using brevinox_test::Rig;

TEST (BrevinoxEasyMapping, WorkedNumbers)
{
    const struct
    {
        float delayEasy, movement, rateTrim, depthTrim, wowTrim, flutterTrim;
        float delay, rate, depth, wow, flutter, rate0, depth0;
    } rows[] = {
        // 18 ms at 40 %: rate 1.3 x 0.4 + 0.2, depth (0.07 x 18 + 0.35) x 0.4 + 18.5 x 0.4^5 x 0.9.
        { 18, 40, 0, 0, 0, 0, 18, 0.72f, 0.814f, 20, 14, 0.72f, 0.814496f },
        // Out-of-range macros are limited: 40 ms and full movement.
        { 55, 140, 0, 0, 0, 0, 40, 1.5f, 20, 50, 35, 1.5f, 20 },
        // No movement: no motion at all, and trims of wow and flutter cannot go below 0.
        { 0, 0, 0, 0, -30, -30, 0, 0.2f, 0, 0, 0, 0.2f, 0 },
        // Trims move rate and depth along their knobs' travel and add percentage points.
        { 18, 40, 1, -1, 12.34f, -5, 18, 3, 0, 32.3f, 9, 0.72f, 0.814496f },
    };

    for (const auto& row : rows)
    {
        const auto r = bvx::mapEasyDeckB (row.delayEasy, row.movement, row.rateTrim, row.depthTrim, row.wowTrim, row.flutterTrim);
        SCOPED_TRACE (testing::Message() << row.delayEasy << " ms, " << row.movement << " %");
        EXPECT_FLOAT_EQ (r.delay, row.delay);
        EXPECT_NEAR (r.rate, row.rate, 1e-6f);
        EXPECT_NEAR (r.depth, row.depth, 1e-6f);
        EXPECT_NEAR (r.wow, row.wow, 1e-5f);
        EXPECT_NEAR (r.flutter, row.flutter, 1e-5f);
        EXPECT_NEAR (r.rate0, row.rate0, 1e-6f);
        EXPECT_NEAR (r.depth0, row.depth0, 1e-5f);
    }
}

TEST (BrevinoxEasyMapping, ProEasyProFollowsThePageAndLeavesTheProValuesAlone)
{
    Rig rig;
    const std::pair<const char*, float> pro[] = { { "b_delay", 55 }, { "b_rate", 2.5f }, { "b_depth", 7 },
                                                  { "b_wow", 3 }, { "b_flutter", 4 }, { "b_drive", 30 },
                                                  { "b_pan", -40 }, { "a_delay", 5 }, { "a_wow", 8 } };
    rig.set ("mode", 1);
    for (const auto& [id, value] : pro)
        rig.set (id, value);

    const auto before = rig.values();
    auto& p = rig.processor;

    const auto proB = p.readDeck (p.refsB, 0.25f);
    EXPECT_FLOAT_EQ (proB.delayMs, 55.0f);
    EXPECT_FLOAT_EQ (proB.rateHz, 2.5f);
    EXPECT_FLOAT_EQ (proB.depthMs, 7.0f);
    EXPECT_FLOAT_EQ (proB.wow, 0.03f);
    EXPECT_FLOAT_EQ (proB.flutter, 0.04f);
    EXPECT_FLOAT_EQ (proB.spread, 0.25f);

    rig.set ("mode", 0);
    const auto easyB = p.readDeck (p.refsB, 0.25f);
    const auto easyA = p.readDeck (p.refsA, 0.25f);
    const auto mapped = bvx::mapEasyDeckB (18, 40, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ (easyB.delayMs, mapped.delay);
    EXPECT_FLOAT_EQ (easyB.rateHz, mapped.rate);
    EXPECT_FLOAT_EQ (easyB.depthMs, mapped.depth);
    EXPECT_FLOAT_EQ (easyB.wow, mapped.wow * 0.01f);
    EXPECT_FLOAT_EQ (easyB.flutter, mapped.flutter * 0.01f);
    // Drive, pan and spread stay Deck B's own; Deck A never takes the mapping.
    EXPECT_FLOAT_EQ (easyB.drive, 0.3f);
    EXPECT_FLOAT_EQ (easyB.pan, -0.4f);
    EXPECT_FLOAT_EQ (easyB.spread, 0.25f);
    EXPECT_FLOAT_EQ (easyA.delayMs, 5.0f);
    EXPECT_FLOAT_EQ (easyA.wow, 0.08f);

    rig.set ("mode", 1);
    const auto backB = p.readDeck (p.refsB, 0.25f);
    EXPECT_FLOAT_EQ (backB.delayMs, 55.0f);
    EXPECT_FLOAT_EQ (backB.rateHz, 2.5f);

    rig.set ("mode", 0);
    rig.set ("mode", 1);
    auto after = rig.values();
    EXPECT_EQ (after, before);
}

TEST (BrevinoxEasyMapping, DeckBFollowsTheMacrosInTheRenderedAudio)
{
    // Easy, no motion: Deck B is a plain delay of "varispeed".
    Rig rig;
    rig.processor.setCurrentProgram (13);
    rig.set ("b_mute", 0);
    rig.set ("a_mute", 1);
    rig.set ("mode", 0);
    rig.set ("movement", 0);
    rig.set ("varispeed", 5);
    ASSERT_TRUE (rig.prepare (1, 1));
    const auto out = rig.render ({ std::vector<float> (cskl::test::impulse (1024)) })[0];
    EXPECT_EQ (cskl::test::firstNonZero (out.data(), (int) out.size(), 1e-3f), 23 + 240);
}
