/*
 * Checks how two sounds are blended at a position x between sound A and sound B. Each test builds
 * two settings, runs them through the small wrapper struct or the single-result blend, and
 * compares the eight module weights, the two resulting sides and the split flag. Continuous values
 * move with x, while whole-number choices and the module order cannot be mixed, so each side holds
 * one sound's value. Loops over the module tables apply the same rule to each of the eight
 * modules, using the module number as the shared index for weights, switches and fields.
 */
#include "pellonar/engine/ModuleHead.h"
#include "pellonar/engine/SoundBlend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using pln::Settings;

// Sound A: the defaults. Sound B: every field moved, so that any field taken from the wrong
// side shows.
Settings soundB()
{
    // Starts from the defaults, so a field added to Settings but not set here equals sound A, and
    // a mix-up in it would pass unnoticed.
    Settings b;
    b.tapeOn = false;
    b.squashOn = true;
    b.phaseOn = false;
    b.filterOn = true;
    b.echoOn = false;
    b.spaceOn = true;
    b.panOn = true;
    b.rotorOn = true;
    b.solo = 5;
    b.tapeDrive = 0.9f;
    b.tapeWear = 0.1f;
    b.tapeAge = 2;
    b.squashAmount = 0.8f;
    b.squashPump = 0.0f;
    b.squashType = 0;
    b.phaseDepth = 1.0f;
    b.phaseRate = 6;
    b.phaseType = 1;
    b.filterFreq = 0.1f;
    b.filterMove = -1.0f;
    b.filterRate = 0;
    b.filterType = 2;
    b.echoTime = 1;
    b.echoStereo = 2;
    b.echoRepeats = 0.95f;
    b.spaceSize = 1.0f;
    b.spaceMix = 0.9f;
    b.spaceType = 2;
    b.panWidth = 1.0f;
    b.panRate = 0;
    b.panShape = 2;
    b.rotorSpeed = 2;
    b.rotorDrive = 1.0f;
    b.rotorBalance = -1.0f;
    b.kaputt = 0.95f;
    b.kick = true;
    b.accidents = 2;
    b.order = 40319;
    b.mix = 0.2f;
    b.output = -6.0f;
    b.input = 3.0f;
    b.morph = 0.7f;
    b.morphAuto = true;
    b.morphShape = 1;
    b.mixMorph = true;
    b.outLimit = false;
    b.outMatch = true;
    b.monoCheck = true;
    b.morphSync = 1;
    b.morphBars = 6;
    b.morphSeconds = 12.0f;
    return b;
}

float mixed(float a, float b, float x)
{
    return a + (b - a) * x;
}

struct Blend
{
    // One weight per module, from 0 to 1, at the same index as kModuleSwitch and partsOf.
    float weights[8];
    Settings outA, outB;
    // True when the sides need two separate racks: the orders differ, or a module that is on in
    // both sounds has different choices.
    bool split;

    Blend(const Settings& a, const Settings& b, float x)
    {
        split = pln::blendBoth(a, b, x, weights, outA, outB);
    }
};

// Holds only at the ends of the morph, where each weight is exactly 0 or 1. The reference to an
// array of eight makes the compiler refuse an array of another length.
void expectSwitchesAsWeights(const Settings& s, const float (&weights)[8])
{
    for (int m = 0; m < 8; ++m)
        EXPECT_EQ(weights[m], s.*pln::kModuleSwitch[m] ? 1.0f : 0.0f) << "module " << m;
}

// The fields that are never blended and stay as in a on both sides.
void expectKeptFromA(const Settings& out, const Settings& a)
{
    EXPECT_EQ(out.solo, a.solo);
    EXPECT_EQ(out.kick, a.kick);
    EXPECT_EQ(out.input, a.input);
    EXPECT_EQ(out.output, a.output);
    EXPECT_EQ(out.morph, a.morph);
    EXPECT_EQ(out.morphAuto, a.morphAuto);
    EXPECT_EQ(out.morphShape, a.morphShape);
    EXPECT_EQ(out.mixMorph, a.mixMorph);
    EXPECT_EQ(out.outLimit, a.outLimit);
    EXPECT_EQ(out.outMatch, a.outMatch);
    EXPECT_EQ(out.monoCheck, a.monoCheck);
    EXPECT_EQ(out.morphSync, a.morphSync);
    EXPECT_EQ(out.morphBars, a.morphBars);
    EXPECT_EQ(out.morphSeconds, a.morphSeconds);
}

// ---------------------------------------------------------------------------------------------

class BlendAtA : public ::testing::TestWithParam<float>
{
};

// NaN needs its own case because it fails every ordered comparison: a test for x <= 0 alone would
// let it through into the arithmetic.
TEST_P(BlendAtA, GivesTwoExactCopiesOfAAndNoSplit)
{
    const Settings a;
    const Settings b = soundB();
    const Blend r(a, b, GetParam());
    EXPECT_FALSE(r.split); // even though the orders differ
    EXPECT_EQ(r.outA, a);
    EXPECT_EQ(r.outB, a);
    expectSwitchesAsWeights(a, r.weights);

    float weights[8];
    EXPECT_EQ(pln::blend(a, b, GetParam(), weights), a);
}

// Zero, negative positions and a not-a-number position all select sound A.
INSTANTIATE_TEST_SUITE_P(Positions, BlendAtA,
                         ::testing::Values(0.0f, -0.0f, -0.5f, -std::numeric_limits<float>::infinity(),
                                           std::numeric_limits<float>::quiet_NaN()));

// Without a limit at 1 the values would run past b: from 0.2 to 0.8, position 1.7 would give 1.22.
TEST(Blend, APositionAboveOneActsAsOne)
{
    const Settings a;
    const Settings b = soundB();
    const Blend over(a, b, 1.7f);
    const Blend one(a, b, 1.0f);
    EXPECT_EQ(over.outA, one.outA);
    EXPECT_EQ(over.outB, one.outB);
    EXPECT_EQ(over.split, one.split);

    // Every module's continuous values are b's: blended at 1, or taken from b where only b has
    // the module, or blended at 1 where only a has it (a has no weight left at 1).
    for (int m = 0; m < 8; ++m)
        for (int i = 0; i < pln::partsOf[m].floatCount; ++i)
        {
            const auto field = pln::partsOf[m].floats[i];
            // Compared with a tolerance of a few last places, because a + (b - a) * 1 can round to
            // a neighbour of b.
            EXPECT_FLOAT_EQ(over.outA.*field, b.*field) << "module " << m;
            EXPECT_FLOAT_EQ(over.outB.*field, b.*field) << "module " << m;
        }
    for (int m = 0; m < 8; ++m)
    {
        EXPECT_EQ(over.weights[m], b.*pln::kModuleSwitch[m] ? 1.0f : 0.0f);
        // The switches are not blended: each side keeps its own sound's switch even when its other
        // values come from the other sound. A module that only b has is therefore off in outA
        // although its weight is 1.
        EXPECT_EQ(over.outA.*pln::kModuleSwitch[m], a.*pln::kModuleSwitch[m]);
        EXPECT_EQ(over.outB.*pln::kModuleSwitch[m], b.*pln::kModuleSwitch[m]);
    }
    // outA keeps a's layout where a alone has the module (tape, phase, echo) or both have it
    // (squash, space, pan) ...
    EXPECT_EQ(over.outA.tapeAge, a.tapeAge);
    EXPECT_EQ(over.outA.squashType, a.squashType);
    EXPECT_EQ(over.outA.phaseRate, a.phaseRate);
    EXPECT_EQ(over.outA.echoTime, a.echoTime);
    EXPECT_EQ(over.outA.spaceType, a.spaceType);
    EXPECT_EQ(over.outA.panShape, a.panShape);
    EXPECT_EQ(over.outA.order, a.order);
    EXPECT_EQ(over.outA.accidents, a.accidents);
    // ... and both sides take b's choices where b alone has it (filter, rotor).
    EXPECT_EQ(over.outA.filterType, b.filterType);
    EXPECT_EQ(over.outA.rotorSpeed, b.rotorSpeed);
    EXPECT_EQ(over.outB.tapeAge, b.tapeAge);
    EXPECT_EQ(over.outB.order, b.order);
    EXPECT_EQ(over.outB.accidents, b.accidents);
    EXPECT_FLOAT_EQ(over.outA.kaputt, b.kaputt);
    EXPECT_TRUE(over.split);
}

TEST(Blend, ContinuousValuesBlendInSinglePrecisionOnBothSides)
{
    Settings a;
    // Copying a first gives both sounds the same order and choices, so only the values changed
    // below differ and the two sides must come out identical.
    Settings b = a;
    a.tapeDrive = 0.2f;
    b.tapeDrive = 0.8f;
    a.filterOn = b.filterOn = true;
    a.filterMove = -1.0f;
    b.filterMove = 1.0f;
    a.echoOn = b.echoOn = false; // both off: still blended
    a.echoRepeats = 0.0f;
    b.echoRepeats = 1.0f;
    a.kaputt = 0.0f;
    b.kaputt = 1.0f;
    for (const float x : {0.25f, 0.5f, 0.9f})
    {
        const Blend r(a, b, x);
        EXPECT_FALSE(r.split); // same layout
        for (const Settings* out : {&r.outA, &r.outB})
        {
            EXPECT_EQ(out->tapeDrive, mixed(0.2f, 0.8f, x));
            EXPECT_EQ(out->filterMove, mixed(-1.0f, 1.0f, x));
            // Blending from 0 to 1 gives 0 + 1 * x, which is x itself, so exact equality holds.
            EXPECT_EQ(out->echoRepeats, x);
            EXPECT_EQ(out->kaputt, x);
        }
        EXPECT_EQ(r.outA, r.outB);
    }
}

TEST(Blend, OnlyAChoiceFieldOfAModuleOnInBothSplitsTheRacks)
{
    // For every module and each of its choice fields: a different choice splits when the module
    // is on in both sounds, and never when it is off in one of them.
    for (int m = 0; m < 8; ++m)
        for (int i = 0; i < pln::partsOf[m].intCount; ++i)
        {
            const auto field = pln::partsOf[m].ints[i];
            const auto onField = pln::kModuleSwitch[m];
            Settings a;
            Settings b = a;
            // Since b is otherwise a copy of a, this one field is the only possible cause of a
            // split.
            b.*field = a.*field + 1;

            a.*onField = b.*onField = true;
            // The position 0.001 shows that the split starts as soon as the morph leaves a, not
            // near the middle.
            for (const float x : {0.001f, 0.5f, 1.0f})
            {
                const Blend r(a, b, x);
                EXPECT_TRUE(r.split) << "module " << m << " field " << i << " x " << x;
                EXPECT_EQ(r.outA.*field, a.*field);
                EXPECT_EQ(r.outB.*field, b.*field);
            }

            b.*onField = false; // only a has the module: both sides carry a's choice
            Blend r(a, b, 0.3f);
            EXPECT_FALSE(r.split) << "module " << m << " field " << i;
            EXPECT_EQ(r.outA.*field, a.*field);
            EXPECT_EQ(r.outB.*field, a.*field);

            a.*onField = false; // only b: both sides carry b's
            b.*onField = true;
            r = Blend(a, b, 0.3f);
            EXPECT_FALSE(r.split);
            EXPECT_EQ(r.outA.*field, b.*field);
            EXPECT_EQ(r.outB.*field, b.*field);

            b.*onField = false; // off in both: each side its own
            r = Blend(a, b, 0.3f);
            EXPECT_FALSE(r.split);
            EXPECT_EQ(r.outA.*field, a.*field);
            EXPECT_EQ(r.outB.*field, b.*field);
        }
}

TEST(Blend, DifferentOrdersSplitAtAnyPositionAboveZero)
{
    Settings a;
    Settings b = a;
    a.order = 138;
    b.order = 0;
    // At position 0 b is not heard at all, so even different orders need no second rack.
    EXPECT_FALSE(Blend(a, b, 0.0f).split);
    for (const float x : {1e-6f, 0.3f, 1.0f})
    {
        const Blend r(a, b, x);
        EXPECT_TRUE(r.split);
        EXPECT_EQ(r.outA.order, 138);
        EXPECT_EQ(r.outB.order, 0);
    }
}

TEST(Blend, AModuleOnOnlyInBFadesInWithAllOfBsValues)
{
    Settings a;
    a.echoOn = false;
    Settings b = a;
    b.echoOn = true;
    b.echoTime = 9;
    b.echoStereo = 1;
    b.echoRepeats = 0.9f;
    const Blend r(a, b, 0.3f);
    // The weight alone carries the fade: 0 + (1 - 0) * 0.3 = 0.3. The echo's own values are b's
    // from the start, so its sound does not shift while it fades in.
    EXPECT_FLOAT_EQ(r.weights[pln::kEcho], 0.3f);
    for (const Settings* out : {&r.outA, &r.outB})
    {
        EXPECT_EQ(out->echoTime, 9);
        EXPECT_EQ(out->echoStereo, 1);
        EXPECT_EQ(out->echoRepeats, 0.9f);
    }
    // outA holds b's echo values with its switch still off, so code that uses a side must go by
    // the weight to know whether the module sounds.
    EXPECT_FALSE(r.outA.echoOn);
    EXPECT_TRUE(r.outB.echoOn);
    EXPECT_FALSE(r.split);
}

TEST(Blend, MixFollowsTheMorphOnlyWhenASaysSo)
{
    Settings a;
    Settings b = a;
    a.mix = 1.0f;
    b.mix = 0.0f;
    b.mixMorph = true; // b's switch does not count
    Blend r(a, b, 0.25f);
    EXPECT_EQ(r.outA.mix, 1.0f);
    EXPECT_EQ(r.outB.mix, 1.0f);

    a.mixMorph = true;
    r = Blend(a, b, 0.25f);
    // 1 + (0 - 1) * 0.25 = 0.75, which float holds exactly.
    EXPECT_EQ(r.outA.mix, 0.75f);
    EXPECT_EQ(r.outB.mix, 0.75f);
}

TEST(Blend, OutputAndMorphSettingsStayAsInAOnBothSides)
{
    const Settings a;
    const Settings b = soundB();
    // The positions 0.8 and 1 lie where side B is the heard one, and these fields must still come
    // from a there.
    for (const float x : {0.2f, 0.8f, 1.0f})
    {
        const Blend r(a, b, x);
        expectKeptFromA(r.outA, a);
        expectKeptFromA(r.outB, a);
        EXPECT_EQ(r.outB.accidents, b.accidents);
        EXPECT_EQ(r.outB.order, b.order);
        EXPECT_EQ(r.outA.accidents, a.accidents);
        EXPECT_EQ(r.outA.order, a.order);
        for (int m = 0; m < 8; ++m)
            EXPECT_FLOAT_EQ(r.weights[m], mixed(a.*pln::kModuleSwitch[m] ? 1.0f : 0.0f,
                                                b.*pln::kModuleSwitch[m] ? 1.0f : 0.0f, x));
    }
}

TEST(Blend, TheHeardSideSwitchesAtOneHalf)
{
    Settings a;
    a.order = 138;
    Settings b = a;
    b.order = 7;
    b.spaceType = 0;
    float weights[8];
    struct Case
    {
        float x;
        int order;
    };
    // 0.49 and 0.5 pin the boundary: exactly one half already belongs to b. 3.0 acts as 1.
    const Case cases[] = {{0.0f, 138}, {0.49f, 138}, {0.5f, 7}, {0.51f, 7}, {1.0f, 7}, {3.0f, 7}};
    for (const auto& c : cases)
    {
        const Settings heard = pln::blend(a, b, c.x, weights);
        EXPECT_EQ(heard.order, c.order) << "x = " << c.x;
        EXPECT_EQ(heard.spaceType, c.order == 7 ? 0 : a.spaceType);
        // The single result must equal one whole side, not a mixture of both: outA below one half,
        // outB from there on.
        EXPECT_EQ(heard, c.order == 7 ? Blend(a, b, c.x).outB : Blend(a, b, c.x).outA);
    }
}

} // namespace
