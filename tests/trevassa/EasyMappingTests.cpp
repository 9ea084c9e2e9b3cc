// The Easy page's macros mapped onto the two tape decks, and the switch back.
#include "tapedeck/EasyMapping.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <random>

namespace
{
    struct Tapes
    {
        bvx::ProMotion l, r;
    };

    // The five values are compared with EXPECT, so one bad field doesn't hide the others. A single
    // tolerance covers milliseconds, hertz and percent alike: the 0.0006 used by most callers is
    // just over half of a 0.001 knob step, enough to absorb rounding to the step but not a whole
    // step of error.
    void expectMotion (const bvx::ProMotion& actual, const bvx::ProMotion& expected, float tolerance, const char* what)
    {
        EXPECT_NEAR (actual.delayMs, expected.delayMs, tolerance) << what << " delay";
        EXPECT_NEAR (actual.rateHz, expected.rateHz, tolerance) << what << " rate";
        EXPECT_NEAR (actual.depthMs, expected.depthMs, tolerance) << what << " depth";
        EXPECT_NEAR (actual.wow, expected.wow, tolerance) << what << " wow";
        EXPECT_NEAR (actual.flutter, expected.flutter, tolerance) << what << " flutter";
    }
}

TEST (EasyMapping, KnobRangesAgreeWithTheFrameworkBitForBit)
{
    // The arguments are start, end, step and skew. The skew sets what the middle of the knob
    // means: 0.5 to the power 1/0.43067655 is 0.2, so half way round gives 3 * 0.2 = 0.6 Hz. For
    // the depth below the same sum gives 20 * 0.15 = 3 ms.
    const juce::NormalisableRange<float> rate (0.0f, 3.0f, 0.001f, 0.43067655f);
    const juce::NormalisableRange<float> depth (0.0f, 20.0f, 0.001f, 0.36536813f);

    // The sweep runs p from -0.01 to 1.01, so snapping is also compared just outside both ends.
    // One count moves the rate by 0.0015, which puts odd counts about half way between two 0.001
    // steps, where a different way of rounding would show first.
    for (int i = -20; i <= 2020; ++i)
    {
        const float p = (float) i / 2000.0f;
        const float v = p * 3.0f;
        const float d = p * 20.0f;
        ASSERT_EQ (bvx::easyRateRange.snapToLegalValue (v), rate.snapToLegalValue (v)) << v;
        ASSERT_EQ (bvx::easyDepthRange.snapToLegalValue (d), depth.snapToLegalValue (d)) << d;

        // The conversions are compared on the range itself, both ends included; beyond it only
        // snapping is checked.
        if (p >= 0.0f && p <= 1.0f)
        {
            ASSERT_EQ (bvx::easyRateRange.convertFrom0to1 (p), rate.convertFrom0to1 (p)) << p;
            ASSERT_EQ (bvx::easyRateRange.convertTo0to1 (v), rate.convertTo0to1 (v)) << v;
            ASSERT_EQ (bvx::easyDepthRange.convertFrom0to1 (p), depth.convertFrom0to1 (p)) << p;
            ASSERT_EQ (bvx::easyDepthRange.convertTo0to1 (d), depth.convertTo0to1 (d)) << d;
        }
    }
}

TEST (EasyMapping, WorkedExamples)
{
    // The braces of a row fill these members in order, and each tape inside expected lists delay,
    // rate, depth, wow and flutter, so reordering the fields of either struct would silently
    // change what the numbers mean.
    struct Row
    {
        const char* what;
        float delayEasy, movement, offset;
        bvx::EasyTrims trims;
        Tapes expected;
    };

    // The rate trim moves the knob position, not the hertz. 0.72 Hz sits at (0.72 / 3)^0.43067655
    // = 0.541; a quarter more is 0.791, which converts back to 1.74 Hz. The same trim takes Tape R
    // from 0.936 to 2.088 Hz.
    bvx::EasyTrims rateUp;
    rateUp.rateTrim = 0.25f;
    bvx::EasyTrims rDelayDown;
    rDelayDown.rDelayTrim = -120.0f;
    bvx::EasyTrims rDelayUp;
    rDelayUp.rDelayTrim = 120.0f;
    bvx::EasyTrims wowPastTop;
    wowPastTop.wowTrim = 90.0f;
    wowPastTop.rFlutterTrim = -200.0f;

    // At offset 50 Tape R's delay is 1.2 times Tape L's (18 to 21.6) and its rate 1.3 times (0.72
    // to 0.936); at offset 100 the factors are 1.4 and 1.6. The trim rows then run into the
    // limits: 21.6 - 120 ends at 0, and 40 * 1.4 + 120 = 176 ends at 120. In the last row 99, 250
    // and -10 act as 40, 100 and 0, and with no offset both tapes come out equal.
    const Row rows[] = {
        { "defaults", 18, 40, 50, {}, { { 18, 0.72f, 0.814f, 20, 14 }, { 21.6f, 0.936f, 0.934f, 20, 14 } } },
        { "movement 0", 18, 0, 50, {}, { { 18, 0.2f, 0, 0, 0 }, { 21.6f, 0.26f, 0, 0, 0 } } },
        { "full movement and offset", 18, 100, 100, {}, { { 18, 1.5f, 18.26f, 50, 35 }, { 25.2f, 2.4f, 20, 50, 35 } } },
        { "delay 0", 0, 40, 50, {}, { { 0, 0.72f, 0.14f, 20, 14 }, { 0, 0.936f, 0.14f, 20, 14 } } },
        { "rate trim a quarter up", 18, 40, 50, rateUp, { { 18, 1.74f, 0.814f, 20, 14 }, { 21.6f, 2.088f, 0.934f, 20, 14 } } },
        { "R delay trim to the bottom", 18, 40, 50, rDelayDown, { { 18, 0.72f, 0.814f, 20, 14 }, { 0, 0.936f, 0.934f, 20, 14 } } },
        { "R delay trim to the top", 40, 40, 100, rDelayUp, { { 40, 0.72f, 1.449f, 20, 14 }, { 120, 1.152f, 1.897f, 20, 14 } } },
        { "wow and flutter stop at their ends", 18, 40, 50, wowPastTop, { { 18, 0.72f, 0.814f, 100, 14 }, { 21.6f, 0.936f, 0.934f, 100, 0 } } },
        { "inputs out of range are limited", 99, 250, -10, {}, { { 40, 1.5f, 20, 50, 35 }, { 40, 1.5f, 20, 50, 35 } } },
    };

    for (const auto& row : rows)
    {
        const auto mapped = bvx::mapEasy (row.delayEasy, row.movement, row.offset, row.trims);
        expectMotion (mapped.tapeMotion (0), row.expected.l, 0.0006f, row.what);
        expectMotion (mapped.tapeMotion (1), row.expected.r, 0.0006f, row.what);
    }
}

TEST (EasyMapping, DefaultsAreExactToTheKnobSteps)
{
    const auto m = bvx::mapEasy (18.0f, 40.0f, 50.0f, {});
    EXPECT_EQ (m.delayMsL, 18.0f);
    EXPECT_FLOAT_EQ (m.rateHzL, 0.72f);
    EXPECT_FLOAT_EQ (m.depthMsL, 0.814f);
    EXPECT_FLOAT_EQ (m.wowL, 20.0f);
    EXPECT_FLOAT_EQ (m.flutterL, 14.0f);
    EXPECT_FLOAT_EQ (m.delayMsR, 21.6f);
    EXPECT_FLOAT_EQ (m.rateHzR, 0.936f);
    EXPECT_FLOAT_EQ (m.depthMsR, 0.934f);
    EXPECT_FLOAT_EQ (m.wowR, 20.0f);
    EXPECT_FLOAT_EQ (m.flutterR, 14.0f);
    // The untrimmed bases the triple knob and the switch to Easy work from.
    EXPECT_FLOAT_EQ (m.rateBaseL, 0.72f);
    // The base keeps its fraction, whereas depthMsL above is the same value snapped to the 0.001
    // step: 0.814496 becomes 0.814.
    EXPECT_NEAR (m.depthBaseL, 0.814496f, 1e-5f);
    EXPECT_FLOAT_EQ (m.rateBaseR, 0.936f);
    EXPECT_NEAR (m.depthBaseR, 0.93424f, 1e-5f);
    EXPECT_FLOAT_EQ (m.delayBaseR, 21.6f);
}

TEST (EasyMapping, RDelayTrimNeverChangesTheDepth)
{
    // The trim acts on the delay alone: 18 * 1.2 = 21.6, plus 60 is 81.6. Depth and delay base
    // must equal those of the untrimmed mapping exactly, so a depth worked out from the trimmed
    // delay would fail here.
    bvx::EasyTrims trims;
    trims.rDelayTrim = 60.0f;
    const auto plain = bvx::mapEasy (18.0f, 70.0f, 50.0f, {});
    const auto trimmed = bvx::mapEasy (18.0f, 70.0f, 50.0f, trims);
    EXPECT_EQ (trimmed.depthMsR, plain.depthMsR);
    EXPECT_FLOAT_EQ (trimmed.delayMsR, 81.6f);
    EXPECT_EQ (trimmed.delayBaseR, plain.delayBaseR);
}

TEST (EasyMapping, SwitchingToEasyReproducesTheProValues)
{
    // Pro pairs of the factory presets and a spread of others, Tape L delay within 40 ms.
    const Tapes pros[] = {
        { { 18, 0.8f, 1, 20, 15 }, { 23, 1.05f, 1.2f, 22, 15 } },
        { { 9, 0.45f, 0.4f, 10, 10 }, { 12.5f, 0.6f, 0.5f, 10, 10 } },
        { { 1.6f, 0.12f, 1.5f, 0, 0 }, { 2.1f, 0.17f, 1.9f, 0, 0 } },
        { { 40, 3, 20, 100, 100 }, { 120, 0, 0, 0, 0 } },
        { { 0, 0, 0, 0, 0 }, { 0, 3, 20, 100, 100 } },
        { { 18, 0.72f, 0.814f, 20, 14 }, { 21.6f, 0.936f, 0.934f, 20, 14 } },
    };
    // Movement and offset stay where they are during the switch, so the solver has only the delay
    // and the trims to reach the Pro values with. The ends matter most: at movement 0 the
    // untrimmed depth, wow and flutter are 0, and the trims must supply all of them.
    const float movements[] = { 0, 40, 100 };
    const float offsets[] = { 0, 50, 100 };

    for (const auto& pro : pros)
        for (float movement : movements)
            for (float offset : offsets)
            {
                const auto easy = bvx::solveEasy (pro.l, pro.r, movement, offset);
                const auto back = bvx::mapEasy (easy.varispeed, movement, offset, easy.trims);
                expectMotion (back.tapeMotion (0), pro.l, 0.0006f, "Tape L");
                expectMotion (back.tapeMotion (1), pro.r, 0.0006f, "Tape R");
            }
}

TEST (EasyMapping, SwitchingToEasyLimitsTapeLDelayTo40)
{
    const bvx::ProMotion l { 60, 0.8f, 1, 20, 15 };
    const bvx::ProMotion r { 75, 1.05f, 1.2f, 22, 15 };
    // Tape L's 60 ms cannot be reached, but Tape R must not be dragged down with it. At offset 50
    // its base becomes 40 * 1.2 = 48 ms, and a trim of 27 ms still brings it to 75.
    const auto easy = bvx::solveEasy (l, r, 40.0f, 50.0f);
    EXPECT_EQ (easy.varispeed, 40.0f);

    const auto back = bvx::mapEasy (easy.varispeed, 40.0f, 50.0f, easy.trims);
    expectMotion (back.tapeMotion (0), { 40, 0.8f, 1, 20, 15 }, 0.0006f, "Tape L");
    expectMotion (back.tapeMotion (1), r, 0.0006f, "Tape R");
}

TEST (EasyMapping, RandomProSettingsSurviveTheSwitch)
{
    // The fixed seed makes a failing index repeatable with the same standard library. The braces
    // in motion evaluate left to right, so the draws keep their order; adding or moving one
    // changes all later cases.
    std::mt19937 rng (2024);
    auto uniform = [&rng] (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (rng); };
    auto stepped = [] (float v, float step) { return std::round (v / step) * step; };

    for (int i = 0; i < 500; ++i)
    {
        auto motion = [&] (float maxDelay)
        {
            return bvx::ProMotion { stepped (uniform (0, maxDelay), 0.01f), stepped (uniform (0, 3), 0.001f),
                                    stepped (uniform (0, 20), 0.001f), stepped (uniform (0, 100), 0.1f),
                                    stepped (uniform (0, 100), 0.1f) };
        };
        const auto l = motion (40.0f);
        const auto r = motion (120.0f);
        const float movement = stepped (uniform (0, 100), 0.1f);
        const float offset = stepped (uniform (0, 100), 0.1f);

        const auto easy = bvx::solveEasy (l, r, movement, offset);
        const auto back = bvx::mapEasy (easy.varispeed, movement, offset, easy.trims);
        SCOPED_TRACE (i);
        expectMotion (back.tapeMotion (0), l, 0.0006f, "Tape L");
        // Tape R gets a wider bound, a little over half of the 0.01 ms step its delay was drawn
        // on. It applies to all five of its values, not only the delay.
        expectMotion (back.tapeMotion (1), r, 0.006f, "Tape R");
    }
}
