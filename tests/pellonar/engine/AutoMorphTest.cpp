#include "EngineSteps.h"

#include "pellonar/engine/AutoMorph.h"
#include "pellonar/engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 32;
constexpr double kBlockSeconds = kBlock / kRate;

using plntest::smoothstep;

// An engine with auto-morph on, reset so that the first sub-block snaps onto the cycle.
std::unique_ptr<pln::Engine> autoEngine(int sync, int bars, float seconds, int shape)
{
    pln::Settings settings;
    settings.morphAuto = true;
    settings.morphSync = sync;
    settings.morphBars = bars;
    settings.morphSeconds = seconds;
    settings.morphShape = shape;
    return plntest::preparedEngine(kRate, settings);
}

// ---------------------------------------------------------------------------------------------
// The cycle's shapes

struct ShapeCase
{
    const char* name;
    int sync;           // 0 Bars, 1 Seconds
    int bars;           // morphBars index
    float seconds;      // morphSeconds
    int shape;          // 0 Swing, 1 Ramp
    double bpm;
    int numerator;
    int denominator;
    bool rolling;       // else the transport is stopped with autoPaused (free clock)
    double glideSeconds; // one glide length in seconds, as the case defines it

    friend std::ostream& operator<<(std::ostream& out, const ShapeCase& c) { return out << c.name; }
};

// The auto-morph formulas: Swing 0.5 - 0.5 cos(pi c); Ramp climbs linearly to B and returns to A
// in about 120 ms, then rests at A for about 30 ms.
double expectedTarget(const ShapeCase& c, double seconds)
{
    const double cycle = seconds / c.glideSeconds;
    if (c.shape == 0)
        return 0.5 - 0.5 * std::cos(std::numbers::pi * cycle);
    const double d = std::max(c.glideSeconds, 0.01);
    const double fall = std::min(0.12 / d, 0.18);
    const double rest = std::min(0.03 / d, 0.07);
    const double rise = 1.0 - fall - rest;
    const double f = cycle - std::floor(cycle);
    if (f < rise)
        return f / rise;
    const double x = std::min(1.0, (f - rise) / fall);
    return 1.0 - x * x * (3.0 - 2.0 * x);
}

class AutoMorphShapes : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(AutoMorphShapes, TheHeardPositionFollowsTheCycleFromSongPositionZero)
{
    const auto c = GetParam();
    auto engine = autoEngine(c.sync, c.bars, c.seconds, c.shape);
    pln::HostTime time = plntest::transport(c.bpm, 0.0, c.rolling, c.numerator, c.denominator);
    if (!c.rolling)
        engine->autoPaused = true;

    // The position follows the moving target with a 20 ms exponential, so it lags by at most
    // about the target's recent slope times 20 ms.
    auto slope = [&](double at) {
        return std::abs(expectedTarget(c, at + 0.0005) - expectedTarget(c, at - 0.0005)) / 0.001;
    };
    const double length = std::min(3.0 * c.glideSeconds, 40.0);
    const int blocks = static_cast<int>(length / kBlockSeconds);
    for (int i = 0; i < blocks; ++i)
    {
        plntest::runSubBlocks(*engine, time, 1);
        // While rolling the cycle stands at the start of the sub-block; on the free clock at its end.
        const double at = c.rolling ? i * kBlockSeconds : (i + 1) * kBlockSeconds;
        const double target = expectedTarget(c, at);
        if (i == 0)
        {
            ASSERT_NEAR(engine->morph.morphPos, target, 1e-6) << "the first sub-block snaps onto the cycle";
        }
        double recentSlope = 0.0;
        for (int k = 0; k <= 50; ++k)
            recentSlope = std::max(recentSlope, slope(at - k * 0.002));
        ASSERT_NEAR(engine->morph.morphPos, target, 0.02 * recentSlope + 0.01) << "at " << at << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cycles, AutoMorphShapes,
    ::testing::Values(
        // "Swing", 1 bar in 4/4 at 120 bpm: 0.5 - 0.5 cos(pi ppq / 4), B at quarter 4, A at 8.
        ShapeCase{"Swing1Bar120", 0, 2, 2.0f, 0, 120.0, 4, 4, true, 2.0},
        ShapeCase{"Swing2Bars90In3_4", 0, 3, 2.0f, 0, 90.0, 3, 4, true, 2.0 * 3.0 * 60.0 / 90.0},
        ShapeCase{"SwingQuarterBar120", 0, 0, 2.0f, 0, 120.0, 4, 4, true, 0.5},
        ShapeCase{"Ramp1Bar120", 0, 2, 2.0f, 1, 120.0, 4, 4, true, 2.0},
        ShapeCase{"RampQuarterBar240", 0, 0, 2.0f, 1, 240.0, 4, 4, true, 0.25},
        ShapeCase{"SwingSeconds3Rolling", 1, 2, 3.0f, 0, 120.0, 4, 4, true, 3.0},
        ShapeCase{"RampSeconds2Rolling", 1, 2, 2.0f, 1, 120.0, 4, 4, true, 2.0},
        ShapeCase{"SwingSeconds1Free", 1, 2, 1.0f, 0, 100.0, 4, 4, false, 1.0},
        ShapeCase{"RampSeconds0_5Free", 1, 2, 0.5f, 1, 100.0, 4, 4, false, 0.5},
        ShapeCase{"SecondsBelowTheRangeActAs0_1", 1, 2, 0.05f, 0, 120.0, 4, 4, true, 0.1},
        ShapeCase{"SecondsAboveTheRangeActAs30", 1, 2, 45.0f, 0, 120.0, 4, 4, true, 30.0}));

TEST(AutoMorphSwing, ReachesBAtQuarterFourAndAAtQuarterEightAt120Bpm)
{
    auto engine = autoEngine(0, 2, 2.0f, 0);
    pln::HostTime time = plntest::transport(120.0, 0.0, true);
    // 2 s to quarter 4: 3000 sub-blocks; the 20 ms follow has settled on the flat top.
    plntest::runSubBlocks(*engine, time, 3000);
    EXPECT_NEAR(engine->morph.morphPos, 1.0f, 1e-3f);
    plntest::runSubBlocks(*engine, time, 3000);
    EXPECT_NEAR(engine->morph.morphPos, 0.0f, 1e-3f);
}

struct RampCase
{
    double cycleSeconds;
    double climb;  // seconds from A to B
    double fall;   // seconds of the return
    double rest;   // seconds at A

    friend std::ostream& operator<<(std::ostream& out, const RampCase& c) { return out << c.cycleSeconds << " s"; }
};

class AutoMorphRamp : public ::testing::TestWithParam<RampCase>
{
};

TEST_P(AutoMorphRamp, ClimbsReturnsAndRestsForTheRightTimes)
{
    const auto c = GetParam();
    const double seconds = c.cycleSeconds;
    auto target = [&](double t) { return pln::AutoMorph::cycleTarget(1, t / seconds, seconds); };
    EXPECT_FLOAT_EQ(target(0.0), 0.0f);
    EXPECT_NEAR(target(0.5 * c.climb), 0.5f, 1e-5f);
    EXPECT_NEAR(target(c.climb - 1e-6), 1.0f, 1e-5f);
    EXPECT_NEAR(target(c.climb + 0.5 * c.fall), 0.5f, 1e-5f);
    EXPECT_NEAR(target(c.climb + c.fall - 1e-6), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(target(c.climb + c.fall + 0.5 * c.rest), 0.0f);
    EXPECT_NEAR(target(seconds + 0.5 * c.climb), 0.5f, 1e-5f); // the next cycle
}

INSTANTIATE_TEST_SUITE_P(Cycles, AutoMorphRamp,
                         ::testing::Values(RampCase{2.0, 1.85, 0.12, 0.03},      // fall 0.06, rest 0.015
                                           RampCase{0.5, 0.38, 0.09, 0.03},      // fall limited to 0.18
                                           RampCase{0.2, 0.15, 0.036, 0.014}));  // rest limited to 0.07

// ---------------------------------------------------------------------------------------------
// Glides between motions

TEST(AutoMorphGlide, StopAndRestartGlideForHalfASecondThenFollowTheCycle)
{
    auto engine = autoEngine(0, 2, 2.0f, 0); // Swing, 1 bar at 120 bpm
    pln::HostTime time = plntest::transport(120.0, 0.0, true);
    plntest::runSubBlocks(*engine, time, 750); // to quarter 1
    ASSERT_NEAR(engine->morph.morphPos, 0.5 - 0.5 * std::cos(std::numbers::pi / 4.0), 0.02);

    // The transport stops and the host locates to quarter 4 (B): a 0.5 s smoothstep glide to the
    // value at the stopped position (750 sub-blocks of 32 at 48 kHz), then the position stays.
    time.playing = false;
    time.ppq = 4.0;
    const float start = engine->morph.morphPos;
    for (int i = 1; i <= 750; ++i)
    {
        plntest::runSubBlocks(*engine, time, 1);
        const float expected = start + (1.0f - start) * smoothstep(std::min(1.0f, i / 750.0f));
        ASSERT_NEAR(engine->morph.morphPos, expected, 1e-4f) << i;
    }
    EXPECT_EQ(engine->morph.morphPos, 1.0f);
    plntest::runSubBlocks(*engine, time, 1000);
    EXPECT_EQ(engine->morph.morphPos, 1.0f);

    // Rolling again from quarter 6 (the middle of the cycle): a 0.5 s glide into the running
    // cycle, which it meets exactly at the end of the glide.
    time.playing = true;
    time.ppq = 6.0;
    for (int i = 1; i <= 750; ++i)
    {
        const double cyclePpq = time.ppq;
        plntest::runSubBlocks(*engine, time, 1);
        const auto cycle = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * cyclePpq / 4.0));
        const float expected = 1.0f + (cycle - 1.0f) * smoothstep(i / 750.0f);
        ASSERT_NEAR(engine->morph.morphPos, expected, 1e-4f) << i;
    }
}

TEST(AutoMorphGlide, StoppedWithAutoPausedTheCycleRunsOnAFreeClock)
{
    auto engine = autoEngine(0, 2, 2.0f, 0);
    pln::HostTime time = plntest::transport(120.0, 0.0, true);
    plntest::runSubBlocks(*engine, time, 750); // quarter 1
    time.playing = false;
    engine->autoPaused = true;
    plntest::runSubBlocks(*engine, time, 750); // the glide into the free clock
    plntest::runSubBlocks(*engine, time, 750); // a further 0.5 s
    // The free clock ran on from quarter 1 through the glide: 1 s later it stands at quarter 3.
    const double cycle = 0.5 - 0.5 * std::cos(std::numbers::pi * 3.0 / 4.0);
    EXPECT_NEAR(engine->morph.morphPos, cycle, 0.02);
    EXPECT_EQ(engine->morph.autoMode, pln::AutoMorph::kFreeClock);
    EXPECT_TRUE(engine->autoPaused);

    // Rolling clears the pause.
    time.playing = true;
    plntest::runSubBlocks(*engine, time, 1);
    EXPECT_FALSE(engine->autoPaused);
}

TEST(AutoMorphGlide, APinGlidesToItsSideAndReleasingItGlidesBackIntoTheCycle)
{
    auto engine = autoEngine(0, 2, 2.0f, 0);
    pln::HostTime time = plntest::transport(120.0, 0.0, true);
    plntest::runSubBlocks(*engine, time, 100);

    engine->autoPin = 1;
    const float start = engine->morph.morphPos;
    for (int i = 1; i <= 750; ++i)
    {
        plntest::runSubBlocks(*engine, time, 1);
        ASSERT_NEAR(engine->morph.morphPos, start + (1.0f - start) * smoothstep(i / 750.0f), 1e-4f) << i;
    }
    plntest::runSubBlocks(*engine, time, 2000);
    EXPECT_EQ(engine->morph.morphPos, 1.0f);
    EXPECT_EQ(engine->morph.autoMode, pln::AutoMorph::kPinnedA + 1);

    engine->autoPin = -1;
    for (int i = 1; i <= 750; ++i)
    {
        const double cyclePpq = time.ppq;
        plntest::runSubBlocks(*engine, time, 1);
        const auto cycle = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * cyclePpq / 4.0));
        ASSERT_NEAR(engine->morph.morphPos, 1.0f + (cycle - 1.0f) * smoothstep(i / 750.0f), 1e-4f) << i;
    }
}

TEST(AutoMorphGlide, AValueAboveOnePinsB)
{
    auto engine = autoEngine(0, 2, 2.0f, 0);
    pln::HostTime time = plntest::transport(120.0, 0.0, false);
    engine->autoPin = 7;
    plntest::runSubBlocks(*engine, time, 1000);
    EXPECT_EQ(engine->morph.morphPos, 1.0f);
}

TEST(AutoMorphManual, SwitchingAutoOffFollowsTheParameterWithA60MsExponentialAndNoGlide)
{
    auto engine = autoEngine(0, 2, 2.0f, 0);
    pln::HostTime time = plntest::transport(120.0, 4.0, true);
    engine->autoPin = 1;
    plntest::runSubBlocks(*engine, time, 1000);
    ASSERT_EQ(engine->morph.morphPos, 1.0f);

    engine->settings.morphAuto = false;
    engine->settings.morph = 0.0f;
    const float c = static_cast<float>(1.0 - std::exp(-kBlock / (0.06 * kRate)));
    float expected = 1.0f;
    for (int i = 0; i < 20; ++i)
    {
        plntest::runSubBlocks(*engine, time, 1);
        expected += c * (0.0f - expected);
        ASSERT_NEAR(engine->morph.morphPos, expected, 1e-5f) << i;
    }
    EXPECT_EQ(engine->autoPin, -1);
    EXPECT_FALSE(engine->autoPaused);
    plntest::runSubBlocks(*engine, time, 2000);
    EXPECT_EQ(engine->morph.morphPos, 0.0f);
}

TEST(AutoMorphOrigin, TheCycleStartsAtTheOriginOnSoundA)
{
    auto engine = autoEngine(0, 2, 2.0f, 0);
    engine->autoOrigin = 8.0;
    pln::HostTime time = plntest::transport(120.0, 8.0, true);
    plntest::runSubBlocks(*engine, time, 1);
    EXPECT_NEAR(engine->morph.morphPos, 0.0f, 1e-6f);
    plntest::runSubBlocks(*engine, time, 2999); // quarter 12: B
    EXPECT_NEAR(engine->morph.morphPos, 1.0f, 1e-3f);
}

} // namespace
