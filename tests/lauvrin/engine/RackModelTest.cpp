/*
 * Tests of the rack model: repair of counts, types, variants and numbers, the sharing out of slot
 * colours, the conversion to an engine patch, slot uids and the random palette. Two small builders
 * make racks in known states; the tests then set or damage chosen fields, call the function under
 * test and compare the fields after it. Random input comes from fixed seeds, so a failure repeats.
 */
#include "lauvrin/engine/FxInfo.h"
#include "lauvrin/engine/Rack.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using lauvrin::Rack;
using lauvrin::RackSlot;

RackSlot slot(int type, int variant = 0, float value = 0.25f)
{
    RackSlot s;
    s.type = type;
    s.variant = variant;
    std::fill(std::begin(s.value), std::end(s.value), value);
    return s;
}

// Fills slots from the front and leaves the rest at their defaults. The list must not be longer
// than the rack's slot array.
Rack rackOf(std::initializer_list<RackSlot> slots)
{
    Rack rack;
    int i = 0;
    for (const auto& s : slots)
        rack.slots[i++] = s;
    rack.numSlots = i;
    return rack;
}

TEST(RackSanitise, SevenClaimedSlotsWithThreeOfOneTypeKeepTwoAndCloseTheGap)
{
    // The three slots of type 5 differ by variant, so the result shows which were kept: 3 and 4
    // stay, 5 goes, and type 9 moves from index 5 to 4.
    Rack rack = rackOf({ slot(0), slot(5, 3), slot(2, 1), slot(5, 4), slot(5, 5), slot(9, 2) });
    rack.slots[0].uid = 11;
    rack.slots[5].uid = 66;
    rack.slots[5].mute = true;
    rack.slots[5].lock[2] = true;
    rack.slots[5].colour = 7;
    rack.numSlots = 7; // read as six

    lauvrin::sanitise(rack);

    ASSERT_EQ(rack.numSlots, 5);
    const int expectedTypes[5] = { 0, 5, 2, 5, 9 };
    const int expectedVariants[5] = { 0, 3, 1, 4, 2 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(rack.slots[i].type, expectedTypes[i]) << i;
        EXPECT_EQ(rack.slots[i].variant, expectedVariants[i]) << i;
    }
    // The slot that moved up keeps its identity, locks, colour and mute.
    EXPECT_EQ(rack.slots[0].uid, 11);
    EXPECT_EQ(rack.slots[4].uid, 66);
    EXPECT_TRUE(rack.slots[4].mute);
    EXPECT_TRUE(rack.slots[4].lock[2]);
    EXPECT_EQ(rack.slots[4].colour, 7);
    // The freed place holds a default slot.
    const RackSlot& last = rack.slots[5];
    // Index 5 held the type 9 slot before the move, so anything left of it, such as uid 66 or the
    // mute, would show here.
    EXPECT_EQ(last.type, 6);
    EXPECT_EQ(last.variant, 0);
    EXPECT_EQ(last.uid, 0);
    EXPECT_EQ(last.colour, -1);
    EXPECT_FALSE(last.mute);
    EXPECT_EQ(last.value[0], 0.0f);
}

TEST(RackSanitise, RepairsValuesVariantsTypesAndHeat)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Rack rack = rackOf({ slot(2, 9), slot(-4, 3), slot(40, 5) });
    // NaN and infinity fall back to the middle, 0.5, while finite values are clamped to the nearer
    // end: 1.2 to 1 and −0.3 to 0.
    rack.slots[0].value[0] = nan;
    rack.slots[0].value[1] = inf;
    rack.slots[0].value[2] = 1.2f;
    rack.slots[0].value[3] = -0.3f;
    rack.heat = nan;

    lauvrin::sanitise(rack);

    ASSERT_EQ(rack.numSlots, 3);
    EXPECT_EQ(rack.slots[0].value[0], 0.5f);
    EXPECT_EQ(rack.slots[0].value[1], 0.5f);
    EXPECT_EQ(rack.slots[0].value[2], 1.0f);
    EXPECT_EQ(rack.slots[0].value[3], 0.0f);
    EXPECT_EQ(rack.slots[0].variant, 2); // the filter has three variants
    EXPECT_EQ(rack.slots[1].type, 0);
    EXPECT_EQ(rack.slots[1].variant, 0); // drive has one
    EXPECT_EQ(rack.slots[2].type, 15);
    EXPECT_EQ(rack.slots[2].variant, 1); // shimmer has two
    EXPECT_EQ(rack.heat, 0.0f);

    struct HeatCase
    {
        float in, out;
    };
    // Heat falls back to 0 instead, so +infinity gives 0 although the finite 1.7 gives 1: a clamp
    // alone would turn +infinity into 1.
    for (const HeatCase c : { HeatCase { 1.7f, 1.0f }, { -2.0f, 0.0f }, { inf, 0.0f }, { -inf, 0.0f }, { 0.4f, 0.4f } })
    {
        Rack r = rackOf({ slot(1), slot(2), slot(3) });
        r.heat = c.in;
        lauvrin::sanitise(r);
        EXPECT_EQ(r.heat, c.out) << c.in;
    }

    Rack negative;
    negative.numSlots = -3;
    lauvrin::sanitise(negative);
    EXPECT_EQ(negative.numSlots, 0);
}

TEST(RackColours, FirstOfTwoSharedColoursKeepsItTheSecondTakesItsPreferredOrTheFirstFree)
{
    lauvrin::Palette palette; // identity: type t prefers colour t, then 0, 1, 2, ...
    palette.preferred[4] = 9;
    palette.preferred[3] = 2;
    palette.order[0] = 5;
    palette.order[1] = 2;
    palette.order[2] = 0;

    // The second slot shares colour 2 with the first; its type (4) prefers 9, which is free.
    Rack rack = rackOf({ slot(1), slot(4), slot(7) });
    rack.slots[0].colour = 2;
    rack.slots[1].colour = 2;
    // Type 7 prefers 7 here, yet 13 is valid and held by no other slot, so it must stay.
    rack.slots[2].colour = 13;
    lauvrin::assignColours(rack, palette);
    EXPECT_EQ(rack.slots[0].colour, 2);
    EXPECT_EQ(rack.slots[1].colour, 9);
    EXPECT_EQ(rack.slots[2].colour, 13);

    // Now the clashing slot's type (3) prefers 2, which is taken: the palette order is tried, and
    // 5 is the first colour in that order that nobody holds.
    Rack clash = rackOf({ slot(1), slot(3), slot(8), slot(8) });
    clash.slots[0].colour = 2;
    clash.slots[1].colour = 2;
    clash.slots[2].colour = 16; // outside the palette: a new colour
    clash.slots[3].colour = -1;
    lauvrin::assignColours(clash, palette);
    EXPECT_EQ(clash.slots[0].colour, 2);
    EXPECT_EQ(clash.slots[1].colour, 5);
    EXPECT_EQ(clash.slots[2].colour, 8);  // its preferred colour
    EXPECT_EQ(clash.slots[3].colour, 0);  // same type: 8 taken, 5 and 2 taken, then 0
}

TEST(RackColours, SixSlotsOfRandomTypesAlwaysGetDistinctColours)
{
    juce::Random random(99);
    const lauvrin::Palette palette(random);
    for (int round = 0; round < 200; ++round)
    {
        Rack rack;
        rack.numSlots = 6;
        for (auto& s : rack.slots)
        {
            // Types are drawn without the limit of two per type, and colours from −2 to 17, so
            // preferences can repeat and colours can fall on either side of 0 to 15. Six slots
            // cannot use up sixteen colours, so a free one is always left.
            s.type = random.nextInt(16);
            s.colour = random.nextInt(20) - 2;
        }
        lauvrin::assignColours(rack, palette);
        bool seen[16] {};
        for (const auto& s : rack.slots)
        {
            // The range checks stop the test before the colour is used as an index into seen.
            ASSERT_GE(s.colour, 0);
            ASSERT_LE(s.colour, 15);
            ASSERT_FALSE(seen[s.colour]);
            seen[s.colour] = true;
        }
    }
}

TEST(RackPatch, MuteSilencesOnlyWithoutSoloAndSoloOverridesMute)
{
    Rack rack = rackOf({ slot(0, 0, 0.1f), slot(5, 9, 0.7f), slot(12, 1, 0.3f), slot(6) });
    rack.slots[1].mute = true;

    mqe::Patch patch = rack.toPatch();
    EXPECT_EQ(patch.count, 4);
    EXPECT_EQ(patch.slots[1].type, 5);
    EXPECT_EQ(patch.slots[1].variant, 9);
    EXPECT_EQ(patch.slots[1].value[3], 0.7f);
    const bool silentWithoutSolo[4] = { false, true, false, false };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(patch.slots[i].silent, silentWithoutSolo[i]) << i;

    rack.slots[1].solo = true; // soloed and muted: it sounds, everything else is silent
    rack.slots[3].mute = true;
    patch = rack.toPatch();
    // With slot 1 soloed, slots 0 and 2 fall silent though they are not muted.
    const bool silentWithSolo[4] = { true, false, true, true };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(patch.slots[i].silent, silentWithSolo[i]) << i;

    // Records beyond the count are default records, whatever the rack holds there.
    rack.slots[4] = slot(3, 0, 0.9f);
    for (int i = 4; i < 6; ++i)
    {
        EXPECT_EQ(patch.slots[i].type, 6);
        EXPECT_EQ(patch.slots[i].variant, 0);
        EXPECT_EQ(patch.slots[i].value[0], 0.0f);
        EXPECT_FALSE(patch.slots[i].silent);
    }
}

TEST(RackUids, ACounterAtZeroHandsOutOneThenTwo)
{
    lauvrin::UidSource uids;
    uids.counter = 0;
    // A default slot holds uid 0, so the first one handed out has to be 1 to be told apart from
    // it.
    EXPECT_EQ(uids.next(), 1);
    EXPECT_EQ(uids.next(), 2);
    lauvrin::UidSource fresh;
    EXPECT_EQ(fresh.next(), 1);
}

// The palette draws, in this order, the hue offset, then the preferred colours, then the order,
// each shuffle swapping a[i] with a[nextInt(i + 1)] from the top down.
TEST(RackPalette, DrawsOffsetThenTwoShufflesFromTheGenerator)
{
    for (const juce::int64 seed : { 1, 42, 31337 })
    {
        juce::Random random(seed);
        const lauvrin::Palette palette(random);

        // A second generator with the same seed replays the draws by hand. It has to make them in
        // the palette's order, as one draw more or less shifts those that follow.
        juce::Random reference(seed);
        const float offset = reference.nextFloat() * 22.5f;
        // Row 0 becomes the preferred colours and row 1 the order. Each starts as 0 to 15 and
        // takes fifteen draws, for i from 15 down to 1.
        int expected[2][16];
        for (auto& a : expected)
        {
            for (int i = 0; i < 16; ++i)
                a[i] = i;
            for (int i = 15; i >= 1; --i)
                std::swap(a[i], a[reference.nextInt(i + 1)]);
        }
        // Had the palette drawn once more or less, the two generators would be out of step here.
        EXPECT_EQ(random.nextInt(), reference.nextInt()) << "the palette takes exactly its draws";

        ASSERT_GE(offset, 0.0f);
        ASSERT_LT(offset, 22.5f);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_FLOAT_EQ(palette.hue[i], 22.5f * i + offset);
            EXPECT_EQ(palette.preferred[i], expected[0][i]);
            EXPECT_EQ(palette.order[i], expected[1][i]);
        }
        // Sorting back to 0 to 15 shows a permutation: no two types prefer the same colour.
        int sorted[16];
        std::copy(std::begin(palette.preferred), std::end(palette.preferred), sorted);
        std::sort(std::begin(sorted), std::end(sorted));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(sorted[i], i);
    }
}
} // namespace
