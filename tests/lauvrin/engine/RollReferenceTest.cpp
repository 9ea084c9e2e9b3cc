// Rolls and mutations against their step-by-step form: the same generator must give the same rack,
// slot for slot and draw for draw, over many seeds, heats, locks and settings. One roll and one
// mutation are written out in full, and the chances that can be counted are counted.

#include "PlainRolls.h"

#include "lauvrin/engine/Rolls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace
{
using lauvrin::Rack;
using lauvrin::RackSlot;
using lauvrin::Settings;

std::string describe(const Rack& rack)
{
    std::ostringstream text;
    text << "count " << rack.numSlots << " heat " << rack.heat << " roll " << rack.rollNumber << " seed " << rack.seed << "\n";
    for (int s = 0; s < rack.numSlots; ++s)
    {
        const RackSlot& slot = rack.slots[s];
        text << "  type " << slot.type << " variant " << slot.variant << " values";
        for (int m = 0; m < 4; ++m)
            text << " " << slot.value[m] << (slot.lock[m] ? "L" : "");
        text << (slot.locked ? " locked" : "") << " uid " << slot.uid << " colour " << slot.colour << (slot.mute ? " mute" : "")
             << (slot.solo ? " solo" : "") << "\n";
    }
    return text.str();
}

bool sameRack(const Rack& a, const Rack& b)
{
    if (a.numSlots != b.numSlots || a.heat != b.heat || a.rollNumber != b.rollNumber || a.seed != b.seed)
        return false;
    for (int s = 0; s < a.numSlots; ++s)
    {
        const RackSlot &x = a.slots[s], &y = b.slots[s];
        if (x.type != y.type || x.variant != y.variant || x.locked != y.locked || x.uid != y.uid || x.colour != y.colour
            || x.mute != y.mute || x.solo != y.solo)
            return false;
        for (int m = 0; m < 4; ++m)
            if (x.value[m] != y.value[m] || x.lock[m] != y.lock[m])
                return false;
    }
    return true;
}

RackSlot slot(int type, int variant, float a, float b, float c, float d, int uid)
{
    RackSlot s;
    s.type = type;
    s.variant = variant;
    s.value[0] = a;
    s.value[1] = b;
    s.value[2] = c;
    s.value[3] = d;
    s.uid = uid;
    s.colour = uid % 16;
    return s;
}

// A five-slot rack: slot 1 locked whole, slot 3 with two locked values, slot 4 muted, two delays.
Rack lockedFive()
{
    Rack rack;
    rack.numSlots = 5;
    rack.slots[0] = slot(0, 0, 0.1f, 0.2f, 0.3f, 0.4f, 11);
    rack.slots[1] = slot(5, 9, 0.9f, 0.8f, 0.7f, 0.6f, 12);
    rack.slots[1].locked = true;
    rack.slots[2] = slot(7, 2, 0.25f, 0.5f, 0.75f, 1.0f, 13);
    rack.slots[3] = slot(5, 3, 0.05f, 0.15f, 0.95f, 0.85f, 14);
    rack.slots[3].lock[1] = rack.slots[3].lock[2] = true;
    rack.slots[3].solo = true;
    rack.slots[4] = slot(6, 0, 0.33f, 0.66f, 0.99f, 0.01f, 15);
    rack.slots[4].mute = true;
    rack.rollNumber = 7;
    return rack;
}

// Six slots, every one locked: nothing is left to the fresh list but the slot count.
Rack allLocked()
{
    Rack rack;
    rack.numSlots = 6;
    const int types[6] = { 15, 15, 3, 9, 11, 2 };
    for (int s = 0; s < 6; ++s)
    {
        rack.slots[s] = slot(types[s], 0, 0.1f * s, 0.5f, 0.2f, 1.0f - 0.1f * s, 20 + s);
        rack.slots[s].locked = true;
    }
    return rack;
}

Settings settingsWith(bool keepFx, bool keepValues, bool keepOrder)
{
    Settings s;
    s.keepLockedFx = keepFx;
    s.keepLockedValues = keepValues;
    s.keepOrder = keepOrder;
    return s;
}

TEST(RollReference, EveryRollMatchesItsStepByStepForm)
{
    const Rack currents[] = { Rack {}, lockedFive(), allLocked() };
    const Settings settings[] = { settingsWith(true, true, false), settingsWith(false, true, false), settingsWith(true, false, false),
                                  settingsWith(false, false, false), settingsWith(true, true, true) };
    const float heats[] = { 0.0f, 0.25f, 0.5f, 0.5001f, 0.75f, 1.0f };
    int compared = 0;
    for (const Rack& current : currents)
        for (const Settings& setting : settings)
            for (const float heat : heats)
                for (int seed = 1; seed <= 150; ++seed)
                {
                    juce::Random realRandom(seed), plainRandom(seed);
                    lauvrin::UidSource realUids, plainUids;
                    realUids.counter = plainUids.counter = 40;
                    const Rack real = lauvrin::rollRack(current, realRandom, heat, setting, realUids);
                    const Rack plain = lvplain::rollRack(current, plainRandom, heat, setting, plainUids);
                    ASSERT_TRUE(sameRack(real, plain)) << "seed " << seed << " heat " << heat << "\nreal  " << describe(real)
                                                       << "plain " << describe(plain);
                    ASSERT_EQ(realUids.counter, plainUids.counter);
                    ASSERT_EQ(realRandom.nextInt(), plainRandom.nextInt()) << "the roll drew a different number of times";
                    ++compared;
                }
    EXPECT_EQ(compared, 3 * 5 * 6 * 150);
}

TEST(RollReference, EveryMutationMatchesItsStepByStepForm)
{
    const float amounts[] = { 0.0f, 0.04f, 0.15f, 0.1501f, 0.2f, 0.34f, 1.0f };
    for (const Rack& start : { lockedFive(), allLocked() })
        for (const float amount : amounts)
            for (const bool swaps : { true, false })
                for (int seed = 1; seed <= 300; ++seed)
                {
                    Rack real = start, plain = start;
                    juce::Random realRandom(seed), plainRandom(seed);
                    const bool realSwapped = lauvrin::mutateRack(real, realRandom, amount, swaps);
                    const bool plainSwapped = lvplain::mutateRack(plain, plainRandom, amount, swaps);
                    ASSERT_EQ(realSwapped, plainSwapped) << "seed " << seed << " amount " << amount;
                    ASSERT_TRUE(sameRack(real, plain)) << "seed " << seed << " amount " << amount << "\nreal  " << describe(real)
                                                       << "plain " << describe(plain);
                    ASSERT_EQ(realRandom.nextInt(), plainRandom.nextInt()) << "the mutation drew a different number of times";
                }
}

struct Expected
{
    int type, variant;
    float value[4];
    bool lock[4];
    bool locked;
    int uid, colour;
    bool mute, solo;
};

void expectRack(const Rack& rack, int count, const Expected (&expected)[5])
{
    ASSERT_EQ(rack.numSlots, count);
    for (int s = 0; s < count; ++s)
    {
        const RackSlot& got = rack.slots[s];
        const Expected& want = expected[s];
        EXPECT_EQ(got.type, want.type) << "slot " << s;
        EXPECT_EQ(got.variant, want.variant) << "slot " << s;
        for (int m = 0; m < 4; ++m)
        {
            EXPECT_FLOAT_EQ(got.value[m], want.value[m]) << "slot " << s << " value " << m;
            EXPECT_EQ(got.lock[m], want.lock[m]) << "slot " << s << " value " << m;
        }
        EXPECT_EQ(got.locked, want.locked) << "slot " << s;
        EXPECT_EQ(got.uid, want.uid) << "slot " << s;
        EXPECT_EQ(got.colour, want.colour) << "slot " << s;
        EXPECT_EQ(got.mute, want.mute) << "slot " << s;
        EXPECT_EQ(got.solo, want.solo) << "slot " << s;
    }
}

TEST(RollReference, OneRollWrittenOut)
{
    // Heat 0.6 over the five-slot rack with the default settings: the locked delay stays whole, the
    // delay with two locked values keeps them and its uid and solo and draws a new variant and the
    // other two values; three fresh effects join (drive, comb, phaser) and the sort by order weight
    // puts the two delays last.
    juce::Random random(2026);
    lauvrin::UidSource uids;
    uids.counter = 40;
    const Rack rack = lauvrin::rollRack(lockedFive(), random, 0.6f, Settings {}, uids);
    EXPECT_EQ(rack.heat, 0.6f);
    EXPECT_EQ(rack.rollNumber, 8);
    EXPECT_EQ(rack.seed, 779501271);
    EXPECT_EQ(uids.counter, 43);
    const Expected expected[5] = {
        { 0, 0, { 1.0f, 1.0f, 0.930452406f, 0.730086207f }, {}, false, 40, -1, false, false },
        { 12, 0, { 0.0f, 0.258961529f, 0.0f, 0.426503241f }, {}, false, 41, -1, false, false },
        { 7, 0, { 0.0f, 1.0f, 0.0793918371f, 0.294670582f }, {}, false, 42, -1, false, false },
        { 5, 9, { 0.9f, 0.8f, 0.7f, 0.6f }, {}, true, 12, 12, false, false },
        { 5, 0, { 0.207292467f, 0.15f, 0.95f, 0.395908386f }, { false, true, true, false }, false, 14, 14, false, true },
    };
    expectRack(rack, 5, expected);
}

TEST(RollReference, OneMutationWrittenOut)
{
    // Amount 0.34 over the five-slot rack: every unlocked value steps, the locked slot and the two
    // locked values stay, and the chance of a swap (0.114) comes up for slots 2 and 3.
    juce::Random random(15);
    Rack rack = lockedFive();
    EXPECT_TRUE(lauvrin::mutateRack(rack, random, 0.34f, true));
    const Expected expected[5] = {
        { 0, 0, { 0.0f, 0.516541481f, 0.298956245f, 0.168952256f }, {}, false, 11, 11, false, false },
        { 5, 9, { 0.9f, 0.8f, 0.7f, 0.6f }, {}, true, 12, 12, false, false },
        { 5, 3, { 0.0f, 0.15f, 0.95f, 0.837787211f }, { false, true, true, false }, false, 14, 14, false, true },
        { 7, 2, { 0.57204181f, 0.511123717f, 0.504993737f, 0.8856861f }, {}, false, 13, 13, false, false },
        { 6, 0, { 0.497868359f, 0.796601951f, 0.864108443f, 0.0994462296f }, {}, false, 15, 15, true, false },
    };
    expectRack(rack, 5, expected);
}

// Both sides of a binomial count: within five standard deviations of n p.
void expectBinomial(int hits, int n, double p, const char* what)
{
    const double mean = n * p, spread = 5.0 * std::sqrt(n * p * (1.0 - p));
    EXPECT_GE(hits, mean - spread) << what;
    EXPECT_LE(hits, mean + spread) << what;
}

TEST(RollChances, MutationsSwapWithTheirChanceAndStepUniformly)
{
    Rack four;
    four.numSlots = 4;
    for (int s = 0; s < 4; ++s)
        four.slots[s] = slot(s + 2, 0, 0.5f, 0.5f, 0.5f, 0.5f, s + 1);
    const int n = 20000;
    // The swap chance is (amount − 0.15) × 0.6; at 0.15 and below there is none.
    for (const float amount : { 0.15f, 0.25f, 0.34f })
    {
        int swaps = 0, far = 0;
        juce::Random random(99);
        for (int i = 0; i < n; ++i)
        {
            Rack rack = four;
            swaps += lauvrin::mutateRack(rack, random, amount, true) ? 1 : 0;
            // The first value's step is uniform in [−amount, +amount): above half the amount a quarter
            // of the time (a swap moves a value that took the same kind of step).
            far += rack.slots[0].value[0] > 0.5f + 0.5f * amount ? 1 : 0;
        }
        expectBinomial(swaps, n, std::max(0.0, (amount - 0.15) * 0.6), "swaps");
        if (amount <= 0.15f)
        {
            EXPECT_EQ(swaps, 0);
        }
        expectBinomial(far, n, 0.25, "steps above half the amount");
    }
}

TEST(RollChances, HeatSetsTheNumberOfEffectsAndOneRollInTwentyHasNoBudget)
{
    const int n = 6000;
    // At heat 0 a roll proposes 3 or 4 effects with a budget of 4, except one roll in twenty whose
    // budget is unlimited; only those can cost more than 4 in total.
    int overBudget = 0, four = 0;
    juce::Random random(4242);
    lauvrin::UidSource uids;
    for (int i = 0; i < n; ++i)
    {
        const Rack rack = lauvrin::rollRack(Rack {}, random, 0.0f, Settings {}, uids);
        int cost = 0;
        for (int s = 0; s < rack.numSlots; ++s)
            cost += lvplain::kCost[rack.slots[s].type];
        overBudget += cost > 4 ? 1 : 0;
        four += rack.numSlots == 4 ? 1 : 0;
        ASSERT_LE(rack.numSlots, 4);
    }
    EXPECT_GT(overBudget, 0);
    EXPECT_LE(overBudget, n * 0.05 + 5.0 * std::sqrt(n * 0.05 * 0.95)); // only the unlimited budgets
    EXPECT_LE(four, n * 0.5 + 5.0 * std::sqrt(n * 0.25));               // only the rolls that proposed four
    EXPECT_GT(four, 0);
}
TEST(RollChances, FreshValuesSpreadWithTheHeatAndVariantsComeEvenly)
{
    // A fresh value is 0.5 + (r − 0.5) × (1 + 0.9 h), held to 0..1: it sits at 0 (and at 1) with the
    // chance 0.5 − 0.5 / (1 + 0.9 h). Variants are drawn evenly among the type's variants.
    for (const float heat : { 0.5f, 1.0f })
    {
        juce::Random random(17);
        lauvrin::UidSource uids;
        int values = 0, atZero = 0, atOne = 0, delays = 0;
        int variants[14] {};
        for (int i = 0; i < 4000; ++i)
        {
            const Rack rack = lauvrin::rollRack(Rack {}, random, heat, Settings {}, uids);
            for (int s = 0; s < rack.numSlots; ++s)
            {
                for (const float v : rack.slots[s].value)
                {
                    ++values;
                    atZero += v == 0.0f ? 1 : 0;
                    atOne += v == 1.0f ? 1 : 0;
                }
                if (rack.slots[s].type == 5)
                {
                    ++delays;
                    ++variants[rack.slots[s].variant];
                }
            }
        }
        const double edge = 0.5 - 0.5 / (1.0 + 0.9 * heat);
        expectBinomial(atZero, values, edge, "values held at 0");
        expectBinomial(atOne, values, edge, "values held at 1");
        for (const int count : variants)
            expectBinomial(count, delays, 1.0 / 14.0, "a delay variant");
    }
}
} // namespace
