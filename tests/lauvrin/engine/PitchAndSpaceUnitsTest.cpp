#include "UnitRig.h"

#include <support/Signals.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using lvtest::Values;

constexpr int kReverb = 6, kPitch = 9, kShimmer = 15;

struct PitchCase
{
    int variant;
    float detuneCents;
    double left, right; // expected frequencies of a 400 Hz input, Hz
};

TEST(PitchUnit, ShiftsByTheVariantsIntervalAndDetunesTheSidesApart)
{
    const double input = 400.0;
    const PitchCase cases[] = {
        { 1, 15.0f, 800.0 * std::exp2(-15.0 / 1200.0), 800.0 * std::exp2(15.0 / 1200.0) }, // 15 ct below and above
        { 0, 0.0f, 200.0, 200.0 },
        { 2, 0.0f, input * std::exp2(7.0 / 12.0), input * std::exp2(7.0 / 12.0) },
        { 3, 7.5f, input * std::exp2(-7.0 / 12.0 - 7.5 / 1200.0), input * std::exp2(-7.0 / 12.0 + 7.5 / 1200.0) },
    };
    for (const PitchCase& c : cases)
    {
        auto unit = lvtest::prepared(kPitch);
        const int length = 3 * 48000;
        auto left = cskl::test::sine(length, input, lvtest::kRate, 0.3f);
        auto right = left;
        // wet only, a 50 ms window, no feedback
        lvtest::run(*unit, left, right, { 1.0f, 50.0f, 0.0f, c.detuneCents }, {}, c.variant, lvtest::context());
        const double foundLeft = lvtest::strongestFrequency(left, 48000, 96000, c.left - 8.0, c.left + 8.0, 0.05);
        const double foundRight = lvtest::strongestFrequency(right, 48000, 96000, c.right - 8.0, c.right + 8.0, 0.05);
        EXPECT_NEAR(foundLeft, c.left, 0.3) << "variant " << c.variant;
        EXPECT_NEAR(foundRight, c.right, 0.3) << "variant " << c.variant;
    }
}

TEST(ShimmerUnit, StrongestFeedbackStaysBounded)
{
    for (const int variant : { 0, 1 })
    {
        auto unit = lvtest::prepared(kShimmer);
        const int length = 20 * 48000;
        auto left = cskl::test::noise(length, 21, 0.5f);
        auto right = cskl::test::noise(length, 22, 0.5f);
        // largest room, feedback at its top (0.65), full wet, least damping
        lvtest::runNormalised(*unit, kShimmer, left, right, { 1.0f, 1.0f, 1.0f, 0.0f }, variant, lvtest::context());
        ASSERT_TRUE(cskl::test::allFinite(left.data(), length));
        ASSERT_TRUE(cskl::test::allFinite(right.data(), length));
        const double early = cskl::test::rms(left.data() + 4 * 48000, 48000);
        const double late = cskl::test::rms(left.data() + 19 * 48000, 48000);
        EXPECT_LT(late, early * 1.5) << variant;
        EXPECT_LT(cskl::test::peak(left.data(), length), 4.0f) << variant;
    }
}

TEST(ShimmerUnit, TheShiftedLoopAddsTheOctaveToTheTail)
{
    // A 440 Hz sine: half the 50 ms window holds whole cycles of it, so the shifter's two taps add
    // up. With the loop closed the reverb holds no octave; with it open the octave (880 Hz) rings.
    auto octaveShare = [](float loop) {
        auto unit = lvtest::prepared(kShimmer);
        const int length = 4 * 48000;
        auto left = cskl::test::sine(length, 440.0, lvtest::kRate, 0.3f);
        auto right = left;
        lvtest::run(*unit, left, right, { 0.9f, loop, 0.6f, 0.3f }, {}, 0, lvtest::context());
        return lvtest::magnitudeAt(left, 2 * 48000, 96000, 880.0) / lvtest::magnitudeAt(left, 2 * 48000, 96000, 440.0);
    };
    EXPECT_LT(octaveShare(0.0f), 1e-5);
    EXPECT_GT(octaveShare(0.65f), 0.01);
}

TEST(ReverbUnit, TailScalesWithTheWetValue)
{
    // The framework glides its levels over 10 ms; the tail after 50 ms carries the wet level alone.
    auto tail = [](float wet) {
        auto unit = lvtest::prepared(kReverb);
        auto left = cskl::test::impulse(48000, 4800, 0.5f);
        auto right = left;
        lvtest::run(*unit, left, right, { 0.8f, 0.5f, 1.0f, wet }, {}, 0, lvtest::context());
        return cskl::test::rms(left.data() + 7200, 24000);
    };
    EXPECT_GT(tail(0.2f), 1e-4);
    EXPECT_NEAR(tail(0.55f) / tail(0.2f), 0.55 / 0.2, 0.05);
}
} // namespace
