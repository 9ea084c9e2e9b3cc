/*
 * Rolls and mutates racks with seeded generators, so each run sees the same draws, and holds the
 * results to the rules on locks, slot counts, costs and swaps. Most tests start from an empty rack
 * or from lockedTrio, pass the rolled rack through expectWellFormed, and then check what the
 * settings in question should keep. Kept slots are told from fresh ones by uid: the starting racks
 * and the uid counters are given ranges that do not overlap. planOf replays a roll's first draws
 * on a second generator with the same seed, so its order of draws has to stay in step with
 * rollRack.
 */
#include "lauvrin/engine/FxInfo.h"
#include "lauvrin/engine/Rolls.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using lauvrin::Rack;
using lauvrin::RackSlot;
using lauvrin::Settings;

// Three wholly locked slots with uids 100 to 102, colours 3 to 5 and values from 0.1 to 0.5. Tests
// look slots up by these uids, so changing them breaks the lookups; slot 1, for example, has uid
// 101, colour 4 and 0.35 as its third value.
Rack lockedTrio()
{
    Rack rack;
    rack.numSlots = 3;
    const int types[3] = { 6, 0, 5 };
    for (int i = 0; i < 3; ++i)
    {
        RackSlot& s = rack.slots[i];
        s.type = types[i];
        s.variant = i == 2 ? 7 : 0;
        for (int k = 0; k < 4; ++k)
            s.value[k] = 0.1f * static_cast<float>(k + 1) + 0.05f * static_cast<float>(i);
        s.locked = true;
        s.uid = 100 + i;
        s.colour = 3 + i;
    }
    // A nonzero start shows that a roll counts on from the current rack: the next one must be
    // number 5.
    rack.rollNumber = 4;
    return rack;
}

// Values are compared exactly, because a kept slot is expected to be carried over without any
// arithmetic. The locks of single values, mute and solo are not compared, so a test that cares
// about them has to check them itself.
bool sameSlot(const RackSlot& a, const RackSlot& b)
{
    return a.type == b.type && a.variant == b.variant && std::equal(a.value, a.value + 4, b.value) && a.uid == b.uid
        && a.colour == b.colour && a.locked == b.locked;
}

// Every rolled rack: 3 to 6 slots, no type more than twice, every slot valid, repaired already.
void expectWellFormed(const Rack& rack)
{
    // A failed ASSERT leaves this helper but not the test that called it, which goes on with its
    // own checks.
    ASSERT_GE(rack.numSlots, 3);
    ASSERT_LE(rack.numSlots, 6);
    int perType[16] {};
    for (int i = 0; i < rack.numSlots; ++i)
    {
        const RackSlot& s = rack.slots[i];
        // The type has to be proved within 0 to 15 before it is used as an index into perType and
        // passed to fxInfo.
        ASSERT_GE(s.type, 0);
        ASSERT_LE(s.type, 15);
        ASSERT_LE(++perType[s.type], 2);
        ASSERT_GE(s.variant, 0);
        ASSERT_LT(s.variant, mqe::fxInfo(s.type).variants);
        for (float v : s.value)
        {
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
        }
        ASSERT_NE(s.uid, 0);
    }
}

TEST(LauvrinRolls, HeatSetsHowManyEffectsARollProposes)
{
    juce::Random random(7);
    lauvrin::UidSource uids;
    const Settings settings;
    // First index the heat (0 or 1), second the slot count; the count of 6 needs the seventh
    // column.
    int seen[2][7] {};
    for (int round = 0; round < 600; ++round)
        for (const int hot : { 0, 1 })
        {
            const Rack rack = lauvrin::rollRack(Rack {}, random, static_cast<float>(hot), settings, uids);
            expectWellFormed(rack);
            ++seen[hot][rack.numSlots];
            EXPECT_EQ(rack.heat, static_cast<float>(hot));
            EXPECT_EQ(rack.rollNumber, 1);
        }
    EXPECT_EQ(seen[0][5] + seen[0][6], 0) << "heat 0: three or four";
    EXPECT_GT(seen[0][3], 100);
    EXPECT_GT(seen[0][4], 10) << "four only when their costs fit the budget of 4";
    EXPECT_GT(seen[1][6], 50) << "heat 1: four to six, budget allowing";
    EXPECT_GT(seen[1][5], 50);
    // At heat 1 at least four effects are proposed, so a rack of three is one that fell short of
    // its proposal. Such racks must stay under a fifth of the rolls.
    EXPECT_GT(seen[1][4] + seen[1][5] + seen[1][6], seen[1][3] * 4);
}

TEST(LauvrinRolls, LockedSlotsAreKeptWholeAndFreshOnesFillAroundThem)
{
    juce::Random random(11);
    const Settings settings; // keep locked effects and values on, order free
    const Rack current = lockedTrio();
    int grown = 0;
    for (int round = 0; round < 300; ++round)
    {
        // The counter restarts at 500 each round, so its final value tells how many uids this one
        // roll handed out.
        lauvrin::UidSource uids { 500 };
        const Rack rack = lauvrin::rollRack(current, random, 1.0f, settings, uids);
        expectWellFormed(rack);
        // The position is left open, since the order is free here; a count of exactly one rules
        // out both a lost slot and a doubled one.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::count_if(rack.slots, rack.slots + rack.numSlots, [&](const RackSlot& s) { return sameSlot(s, current.slots[i]); }), 1);
        EXPECT_EQ(uids.counter, 500 + rack.numSlots - 3) << "a new uid for each fresh slot only";
        EXPECT_EQ(rack.rollNumber, 5);
        grown += rack.numSlots > 3 ? 1 : 0;
    }
    EXPECT_GT(grown, 100);
}

TEST(LauvrinRolls, KeepOrderKeepsTheCountAndThePositionsOfKeptSlots)
{
    juce::Random random(3);
    Settings settings;
    settings.keepOrder = true;
    Rack current = lockedTrio();
    // Slots 3 and 4 get just a type and stay unlocked, so positions 0 and 2 are kept while 1, 3
    // and 4 are rolled anew. Fresh uids start at 900, far above the kept 100 to 102.
    current.numSlots = 5;
    current.slots[3].type = 12;
    current.slots[4].type = 9;
    current.slots[1].locked = false; // position 1 is rolled anew
    for (int round = 0; round < 200; ++round)
    {
        lauvrin::UidSource uids { 900 };
        const Rack rack = lauvrin::rollRack(current, random, 1.0f, settings, uids);
        expectWellFormed(rack);
        ASSERT_EQ(rack.numSlots, 5);
        EXPECT_TRUE(sameSlot(rack.slots[0], current.slots[0]));
        EXPECT_TRUE(sameSlot(rack.slots[2], current.slots[2]));
        EXPECT_GE(rack.slots[1].uid, 900);
        EXPECT_GE(rack.slots[4].uid, 900);
    }
}

TEST(LauvrinRolls, WithoutKeepingLockedEffectsOnlyLockedValuesSurvive)
{
    juce::Random random(5);
    Settings settings;
    settings.keepLockedFx = false;
    Rack current = lockedTrio();
    current.slots[1].lock[2] = true; // drive: locked, with one locked value
    for (int round = 0; round < 200; ++round)
    {
        // At most six uids are handed out, 50 to 55, so a fresh slot can't be mistaken for one of
        // the old slots 100 to 102.
        lauvrin::UidSource uids { 50 };
        const Rack rack = lauvrin::rollRack(current, random, 0.5f, settings, uids);
        expectWellFormed(rack);
        const auto* drive = std::find_if(rack.slots, rack.slots + rack.numSlots, [](const RackSlot& s) { return s.uid == 101; });
        ASSERT_NE(drive, rack.slots + rack.numSlots) << "the slot with a locked value is taken over";
        EXPECT_EQ(drive->type, 0);
        EXPECT_EQ(drive->value[2], current.slots[1].value[2]);
        EXPECT_TRUE(drive->lock[2]);
        EXPECT_EQ(drive->colour, 4);
        EXPECT_TRUE(std::none_of(rack.slots, rack.slots + rack.numSlots, [](const RackSlot& s) { return s.uid == 100 || s.uid == 102; }))
            << "locked slots without locked values are dropped";
    }
}

TEST(LauvrinRolls, TheSameGeneratorStateRollsTheSameRack)
{
    juce::Random a(42), b(42);
    // Each roll needs its own uid source: with a shared one the fresh uids would differ and
    // sameSlot would fail.
    lauvrin::UidSource ua, ub;
    const Rack first = lauvrin::rollRack(lockedTrio(), a, 0.3f, Settings {}, ua);
    const Rack second = lauvrin::rollRack(lockedTrio(), b, 0.3f, Settings {}, ub);
    ASSERT_EQ(first.numSlots, second.numSlots);
    EXPECT_EQ(first.seed, second.seed);
    for (int i = 0; i < first.numSlots; ++i)
        EXPECT_TRUE(sameSlot(first.slots[i], second.slots[i]));
    // Equal next draws show that both rolls also left their generators in the same state.
    EXPECT_EQ(a.nextInt(), b.nextInt());
}

// A generator's first draws decide a roll's size and budget: the seed, then how many effects
// are proposed, then the budget (one draw in twenty gives a free roll). Read here from a twin
// generator, so the rack can be held to them.
struct RollPlan
{
    int seed;
    int proposed;
    // 99 marks a free roll; the other budgets run from 4 at heat 0 to 12 at heat 1.
    int budget;
};

// The three draws must come in this order, with the same bounds as in the roll, or the plan
// describes another rack. At heat 0.75, hot is 1 and the spread is 2 − 1 + 2 = 3, so 4 to 6
// effects are proposed with a budget of 6 + 4 = 10.
RollPlan planOf(juce::int64 seed, float heat)
{
    juce::Random twin(seed);
    RollPlan plan {};
    plan.seed = twin.nextInt();
    const int hot = heat > 0.5f ? 1 : 0;
    // nearbyint takes halves to the even neighbour in the default rounding mode: heat 0.25 gives
    // 0.5 and then 0, while heat 0.75 gives 1.5 and then 2. Rounding halves up would change the
    // spread at 0.25 from 2 to 3.
    const int spread = static_cast<int>(std::nearbyint(2.0f * heat)) - hot + 2;
    plan.proposed = 3 + twin.nextInt(spread) + hot;
    // The draw covers all 32 bits, and as an unsigned number it falls below 2^32 / 20, about
    // 214748365, once in twenty. Without the cast every negative draw would count as free.
    plan.budget = static_cast<juce::uint32>(twin.nextInt()) < 214748365u ? 99 : static_cast<int>(std::nearbyint(8.0f * heat)) + 4;
    return plan;
}

int totalCost(const Rack& rack)
{
    int cost = 0;
    for (int i = 0; i < rack.numSlots; ++i)
        cost += mqe::fxInfo(rack.slots[i].type).cost;
    return cost;
}

// Over thousands of seeds at every heat, a roll from an empty rack proposes no more effects than
// its draw allows and never spends more than its budget; the free rolls come one in twenty.
TEST(LauvrinRolls, ManySeedsStayWithinTheProposedCountAndTheBudget)
{
    for (const float heat : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        int free = 0, overFour = 0, full = 0;
        constexpr int kSeeds = 4000;
        for (juce::int64 seed = 1; seed <= kSeeds; ++seed)
        {
            const RollPlan plan = planOf(seed, heat);
            juce::Random random(seed);
            lauvrin::UidSource uids;
            const Rack rack = lauvrin::rollRack(Rack {}, random, heat, Settings {}, uids);
            expectWellFormed(rack);
            ASSERT_EQ(rack.seed, plan.seed);
            // Fewer than proposed is allowed, as the budget can run out first.
            ASSERT_LE(rack.numSlots, plan.proposed) << "seed " << seed << " heat " << heat;
            ASSERT_LE(totalCost(rack), plan.budget) << "seed " << seed << " heat " << heat;
            free += plan.budget == 99 ? 1 : 0;
            overFour += totalCost(rack) > 4 ? 1 : 0;
            full += rack.numSlots == plan.proposed ? 1 : 0;
        }
        // With 4000 seeds this allows 140 to 260 free rolls around the expected 200.
        EXPECT_NEAR(free / double(kSeeds), 0.05, 0.015) << "heat " << heat;
        EXPECT_GT(full, kSeeds / 2) << "most rolls find as many effects as they propose, heat " << heat;
        if (heat == 0.0f)
        {
            // The strict comparison also asks for at least one free roll that cost 4 or less.
            EXPECT_LT(overFour, free) << "at heat 0 only a free roll costs more than 4";
        }
    }
}

// Random racks with random locks and settings, many seeds: whatever is locked survives as the
// settings say, unlocked slots make way, and keep order keeps every position.
TEST(LauvrinRolls, ManySeedsKeepWhatIsLockedAsTheSettingsSay)
{
    // The dice build the racks, settings and heats; the roll gets its own generator below, so the
    // number of draws a roll makes doesn't alter later rounds.
    juce::Random dice(2024);
    for (int round = 0; round < 3000; ++round)
    {
        Settings settings;
        settings.keepLockedFx = dice.nextBool();
        settings.keepLockedValues = dice.nextBool();
        settings.keepOrder = dice.nextBool();

        Rack current;
        current.numSlots = 3 + dice.nextInt(4);
        int perType[16] {};
        for (int i = 0; i < current.numSlots; ++i)
        {
            RackSlot& s = current.slots[i];
            // Draws again while the type is already used twice, so the starting rack obeys the
            // same limit as a rolled one. With at most six slots and sixteen types there is always
            // a type left.
            do
                s.type = dice.nextInt(16);
            while (perType[s.type] == 2);
            ++perType[s.type];
            s.variant = dice.nextInt(mqe::fxInfo(s.type).variants);
            for (int k = 0; k < 4; ++k)
            {
                s.value[k] = dice.nextFloat();
                s.lock[k] = dice.nextInt(5) == 0;
            }
            s.locked = dice.nextBool();
            // Old uids lie in 1000 to 1005 and fresh ones start at 5000, which the checks below
            // rely on.
            s.uid = 1000 + i;
            s.colour = i;
        }

        juce::Random random(round + 1);
        lauvrin::UidSource uids { 5000 };
        const float heat = dice.nextFloat();
        const Rack rack = lauvrin::rollRack(current, random, heat, settings, uids);
        expectWellFormed(rack);

        int keptCount = 0;
        for (int i = 0; i < current.numSlots; ++i)
        {
            const RackSlot& old = current.slots[i];
            const bool anyValueLocked = old.lock[0] || old.lock[1] || old.lock[2] || old.lock[3];
            // Being kept whole takes precedence. A locked slot with one locked value is kept whole
            // if keepLockedFx is on, by its values if only keepLockedValues is on, and dropped if
            // both are off. An unlocked slot can still be kept by its values.
            const bool whole = settings.keepLockedFx && old.locked;
            const bool byValues = ! whole && settings.keepLockedValues && anyValueLocked;
            const RackSlot* found = std::find_if(rack.slots, rack.slots + rack.numSlots, [&](const RackSlot& s) { return s.uid == old.uid; });
            const bool present = found != rack.slots + rack.numSlots;
            // Checks both directions: a slot that should stay is there, and one that should go is
            // gone.
            ASSERT_EQ(present, whole || byValues) << "round " << round << " slot " << i;
            // Without a match, found points past the last used slot and must not be read.
            if (! present)
                continue;
            ++keptCount;
            if (whole)
            {
                EXPECT_TRUE(sameSlot(*found, old)) << "round " << round;
            }
            // The variant is not compared here, because a slot kept just for its values draws a
            // new one.
            EXPECT_EQ(found->type, old.type);
            EXPECT_EQ(found->colour, old.colour);
            for (int k = 0; k < 4; ++k)
            {
                if (old.lock[k])
                {
                    EXPECT_EQ(found->value[k], old.value[k]) << "round " << round << " a locked value";
                }
            }
            if (settings.keepOrder)
            {
                EXPECT_EQ(found - rack.slots, i) << "round " << round << " keep order keeps positions";
            }
        }
        if (settings.keepOrder)
        {
            EXPECT_EQ(rack.numSlots, current.numSlots) << "round " << round;
        }
        else
        {
            // Kept slots may not be crowded out by fresh ones; the lower limit of three is already
            // covered by expectWellFormed.
            EXPECT_GE(rack.numSlots, std::min(keptCount, 6));
        }
        for (int i = 0; i < rack.numSlots; ++i)
        {
            if (rack.slots[i].uid >= 5000)
            {
                EXPECT_TRUE(! rack.slots[i].locked && rack.slots[i].colour == -1) << "a fresh slot starts unlocked and uncoloured";
            }
        }
    }
}

// Uses 0.15, the largest amount at which the swap chance, (amount − 0.15) × 0.6, is still zero.
// With no swaps, slots can be compared with their earlier state by position.
TEST(LauvrinMutations, SmallAmountsNeverSwapAndLocksHold)
{
    juce::Random random(9);
    Rack rack = lockedTrio();
    rack.slots[0].locked = false;
    rack.slots[2].locked = false;
    rack.slots[2].lock[1] = true;
    const Rack before = rack;
    // The mutations pile up on one rack, so values have time to drift to the limits of 0 and 1 and
    // test the clamping.
    for (int round = 0; round < 500; ++round)
    {
        EXPECT_FALSE(lauvrin::mutateRack(rack, random, 0.15f, true));
        EXPECT_TRUE(sameSlot(rack.slots[1], before.slots[1])) << "a locked slot keeps its values";
        EXPECT_EQ(rack.slots[2].value[1], before.slots[2].value[1]) << "a locked value stays";
        for (int i = 0; i < 3; ++i)
            for (float v : rack.slots[i].value)
            {
                ASSERT_GE(v, 0.0f);
                ASSERT_LE(v, 1.0f);
            }
    }
    // Shows that an unlocked value did move; otherwise a mutation that did nothing would pass the
    // checks above.
    EXPECT_NE(rack.slots[0].value[0], before.slots[0].value[0]);
}

TEST(LauvrinMutations, LargeAmountsSwapNeighboursButNeverALockedSlot)
{
    juce::Random random(13);
    Rack rack = lockedTrio();
    rack.numSlots = 4;
    // The copy needs a uid of its own so that the four slots stay distinguishable.
    rack.slots[3] = rack.slots[0];
    rack.slots[3].type = 8;
    rack.slots[3].uid = 200;
    for (auto& s : rack.slots)
        s.locked = false;
    // Has to follow the loop that clears all locks. Of the neighbouring pairs, 0 and 1 as well as
    // 1 and 2 touch this slot, which leaves 2 and 3 to change places.
    rack.slots[1].locked = true; // drive stays at position 1
    int swaps = 0;
    for (int round = 0; round < 400; ++round)
    {
        if (lauvrin::mutateRack(rack, random, 0.34f, true))
            ++swaps;
        ASSERT_EQ(rack.slots[1].uid, 101);
    }
    EXPECT_GT(swaps, 5);
    // Nothing is locked here and the amount is large enough for swaps, so the false argument alone
    // must prevent them.
    Rack noSwaps = lockedTrio();
    for (auto& s : noSwaps.slots)
        s.locked = false;
    for (int round = 0; round < 200; ++round)
        EXPECT_FALSE(lauvrin::mutateRack(noSwaps, random, 0.34f, false));

    Rack empty;
    // Twin generators: if the mutation drew even once from x, the next numbers would no longer
    // agree.
    juce::Random x(1), y(1);
    EXPECT_FALSE(lauvrin::mutateRack(empty, x, 0.34f, true));
    EXPECT_EQ(x.nextInt(), y.nextInt()) << "an empty rack draws nothing";
}
} // namespace
