/*
 * Pins the effect tables that the units, the factory and the menu share, with the expected numbers
 * typed in so that a changed entry fails here. It reads the tables through their lookups, maps
 * normalised positions to physical values, and renders audio to see which unit the factory builds.
 * The rendering case compares whole sample runs, so it needs each unit freshly prepared and fed
 * the same input.
 */
#include "UnitRig.h"

#include "lauvrin/engine/FxInfo.h"
#include "lauvrin/engine/FxText.h"

#include <support/Signals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
// Numbers outside 0 to 15 take the nearest end of the table: -3 reads as type 0 and 99 as type 15.
TEST(EffectTable, LookupsClampTheType)
{
    EXPECT_STREQ(mqe::fxInfo(-3).name, "Drive");
    EXPECT_STREQ(mqe::fxInfo(99).name, "Shimmer");
    const char* names[16] = { "Drive", "Crusher", "Filter", "Mod", "Tremolo", "Delay", "Reverb", "Phaser",
                              "Ringmod", "Pitch", "Stutter", "Tape", "Comb", "Fold", "Reverse", "Shimmer" };
    const int variants[16] = { 1, 1, 3, 1, 2, 14, 1, 3, 2, 4, 4, 1, 2, 1, 3, 2 };
    const int costs[16] = { 2, 3, 1, 1, 1, 2, 1, 1, 3, 2, 2, 1, 2, 3, 2, 2 };
    for (int t = 0; t < 16; ++t)
    {
        EXPECT_STREQ(mqe::fxInfo(t).name, names[t]);
        EXPECT_EQ(mqe::fxInfo(t).variants, variants[t]) << t;
        EXPECT_EQ(mqe::fxInfo(t).cost, costs[t]) << t;
    }
}

TEST(EffectTable, MapsNormalisedValuesLinearlyOrExponentially)
{
    struct Case
    {
        int type, index;
        float normalised, physical;
    };
    const Case cases[] = {
        { 0, 1, 0.5f, 3286.335f },  // 1200 × 7.5^0.5
        { 5, 0, 0.5f, 0.46f },      // 0.1 .. 0.82 linear
        { 0, 1, 1.7f, 9000.0f },    // above 1 maps like 1
        { 0, 1, -0.2f, 1200.0f },   // below 0 like 0
        { 5, 0, 1.7f, 0.82f },
        { 5, 0, -0.2f, 0.1f },
        { 3, 3, 0.0f, -0.65f },
        { 7, 3, 1.0f, 2000.0f },
        { 9, 3, 1.0f, 15.0f },
        { 2, 0, std::numeric_limits<float>::quiet_NaN(), 250.0f }, // not a number counts as 0
    };
    // The tolerance is relative, 1e-5 of the expected value: 9000 may be off by 0.09, but 0.1 only
    // by 1e-6. A case expecting exactly 0 would therefore have to match exactly.
    for (const Case& c : cases)
        EXPECT_NEAR(mqe::toPhysical(c.type, c.index, c.normalised), c.physical, std::abs(c.physical) * 1e-5f)
            << c.type << "/" << c.index << " at " << c.normalised;
}

// The factory builds a reverb for 6 and for any number outside the table: the three render the
// same samples, and differ from another type.
TEST(EffectTable, FactoryBuildsAReverbForSixAndForUnknownTypes)
{
    const auto input = cskl::test::noise(4096, 5, 0.5f);
    // Each call prepares its own unit and copies the input, because the unit renders in place. No
    // state carries over from one render to the next, so the results can be compared with exact
    // equality.
    auto renderWith = [&](int factoryType) {
        auto unit = lvtest::prepared(factoryType);
        std::vector<float> left = input, right = input;
        lvtest::runNormalised(*unit, 6, left, right, { 0.8f, 0.3f, 1.0f, 1.0f }, 0, lvtest::context());
        return left;
    };
    const auto reverb = renderWith(6);
    EXPECT_EQ(renderWith(-1), reverb);
    EXPECT_EQ(renderWith(16), reverb);
    // Without this check the two equalities above would also hold if the factory built the same
    // unit for every number.
    EXPECT_NE(renderWith(15), reverb);
}

TEST(EffectTable, MenuGroupsHoldEveryTypeOnce)
{
    // Counts how often each type appears across the groups. The sizes 3, 3, 2, 3, 3 and 2 add up
    // to 16, so a repeated type would leave another one at zero.
    int seen[16] {};
    const char* names[6] = { "Dirt", "Filter", "Strange", "Movement", "Time", "Space" };
    // A -1 marks a group of two; the size check below reads it from the third column.
    const int expected[6][3] = { { 0, 13, 1 }, { 2, 12, 7 }, { 8, 9, -1 }, { 3, 4, 11 }, { 5, 14, 10 }, { 6, 15, -1 } };
    for (int g = 0; g < 6; ++g)
    {
        const auto& group = lauvrin::fxtext::groups[g];
        EXPECT_STREQ(group.name, names[g]);
        for (int k = 0; k < group.count; ++k)
        {
            EXPECT_EQ(group.types[k], expected[g][k]);
            ++seen[group.types[k]];
        }
        EXPECT_EQ(group.count, expected[g][2] < 0 ? 2 : 3);
    }
    for (int t = 0; t < 16; ++t)
        EXPECT_EQ(seen[t], 1) << t;
}
} // namespace
