/*
 * Plays an engine one 32-sample sub-block at a time, or steps a bare pln::Shakes with its own
 * clock, and checks when disturbances start, how hard they hit and how they fade. Settings are
 * changed before a sub-block runs and the engine's shakes member is read right after it, because
 * flags such as starts and pressed describe the latest step. Accidents are drawn from the seed, so
 * whole passages can be compared event by event, while button presses build up heat that unlocks
 * flips and swaps.
 */
#include "EngineSteps.h"

#include "pellonar/engine/Engine.h"
#include "pellonar/engine/Law.h"
#include "pellonar/engine/Shakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 32;
// One sub-block lasts 32 / 48000 s, about 0.667 ms, so 1500 of them make one second. The sub-block
// counts in the tests rest on this.
constexpr double kBlockSeconds = kBlock / kRate;

// One disturbance as a listener would meet it: when, which module took the blow, how the tape
// reacted and how hard.
struct Event
{
    int subBlock;
    int module;
    int tapeKind;
    float amount;
    bool accident;

    // The defaulted comparison includes the float amount with no tolerance, so two passages are
    // equal only if each kick comes out with exactly the same value.
    bool operator==(const Event&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Event& e)
    {
        return out << "{" << e.subBlock << ", module " << e.module << ", kind " << e.tapeKind << ", " << e.amount
                   << (e.accident ? ", accident}" : ", shake}");
    }
};

// Plays `seconds` of a passage and lists its disturbances.
std::vector<Event> playPassage(pln::Engine& engine, pln::HostTime time, double seconds)
{
    // The host time is a parameter by value, so a caller can play several passages from the same
    // starting position.
    std::vector<Event> events;
    const int blocks = static_cast<int>(seconds / kBlockSeconds);
    for (int i = 0; i < blocks; ++i)
    {
        // One sub-block per call: the flags are read after each step, so running several at once
        // could miss a start.
        plntest::runSubBlocks(engine, time, 1);
        const pln::Shakes& s = engine.shakes;
        if (s.starts)
            events.push_back({i, s.kickModule, s.tapeKickKind, s.kickAmount, s.kickWasAccident});
    }
    return events;
}

// The settings are handed over at preparation, while the seed is put on the finished engine and
// therefore has to be set before the first sub-block is played.
std::unique_ptr<pln::Engine> accidentEngine(int seed, int accidents, float kaputt)
{
    pln::Settings settings;
    settings.accidents = accidents;
    settings.kaputt = kaputt;
    auto engine = plntest::preparedEngine(kRate, settings);
    engine->seed = seed;
    return engine;
}

// ---------------------------------------------------------------------------------------------
// Accidents are repeatable

struct PassageCase
{
    const char* name;
    bool rolling;

    friend std::ostream& operator<<(std::ostream& out, const PassageCase& c) { return out << c.name; }
};

class ShakesPassage : public ::testing::TestWithParam<PassageCase>
{
};

TEST_P(ShakesPassage, TheSameSeedGivesTheSameAccidentsAndAnotherSeedOthers)
{
    const pln::HostTime time = plntest::transport(120.0, 16.0, GetParam().rolling);

    auto first = accidentEngine(1234, 2, 1.0f);
    const auto events = playPassage(*first, time, 40.0);
    // Two empty lists would also be equal, so a minimum is needed for the comparisons below to
    // mean anything. At a chance of 0.15 per second, 40 s should bring about six accidents.
    ASSERT_GE(events.size(), 2u);
    for (const Event& e : events)
    {
        // The shake button is never pressed in this passage, so a start that is not an accident
        // would have no cause.
        EXPECT_TRUE(e.accident);
        EXPECT_GE(e.module, 0);
        EXPECT_LE(e.module, 7);
        EXPECT_GE(e.tapeKind, 0);
        EXPECT_LE(e.tapeKind, 2);
    }

    // Another instance with the same seed, and the first one again after a reset.
    auto second = accidentEngine(1234, 2, 1.0f);
    EXPECT_EQ(playPassage(*second, time, 40.0), events);
    // The reset has to rewind the state that places the accidents but leave the seed alone, or the
    // replay would differ from the first run.
    first->reset();
    EXPECT_EQ(playPassage(*first, time, 40.0), events);

    auto other = accidentEngine(98765, 2, 1.0f);
    EXPECT_NE(playPassage(*other, time, 40.0), events);
}

INSTANTIATE_TEST_SUITE_P(Transport, ShakesPassage,
                         ::testing::Values(PassageCase{"Rolling", true},
                                           PassageCase{"Stopped", false})); // the seconds clock runs on

struct QuietCase
{
    const char* name;
    int accidents;
    float kaputt;

    friend std::ostream& operator<<(std::ostream& out, const QuietCase& c) { return out << c.name; }
};

class ShakesQuiet : public ::testing::TestWithParam<QuietCase>
{
};

TEST_P(ShakesQuiet, NoAccidentEverHappens)
{
    const auto c = GetParam();
    auto engine = accidentEngine(777, c.accidents, c.kaputt);
    pln::HostTime time = plntest::transport(120.0, 0.0, true);
    const int blocks = static_cast<int>(60.0 / kBlockSeconds);
    for (int i = 0; i < blocks; ++i)
    {
        plntest::runSubBlocks(*engine, time, 1);
        // ASSERT ends the test at the first disturbance, so a failure does not repeat itself for
        // up to 90000 sub-blocks.
        ASSERT_FALSE(engine->shakes.starts) << i;
        ASSERT_EQ(engine->shakes.kickLevel, 0.0f) << i;
    }
    // An index of -1 stands for no module hit so far.
    EXPECT_EQ(engine->shakes.kickModule, -1);
}

// Either setting alone must silence the accidents: kaputt 0 whatever the choice, and choice 0 even
// at kaputt 1. A choice outside the known ones, such as 5, has to act like never.
INSTANTIATE_TEST_SUITE_P(Settings, ShakesQuiet,
                         ::testing::Values(QuietCase{"OftenAtKaputt0", 2, 0.0f}, QuietCase{"RareAtKaputt0", 1, 0.0f},
                                           QuietCase{"NeverAtKaputt1", 0, 1.0f},
                                           QuietCase{"UnknownChoiceAtKaputt1", 5, 1.0f}));

struct RateCase
{
    int accidents;
    float kaputt;
    // For kaputt 0.5 at the higher rate this is 0.15 * 0.5 * 0.7071, about 0.053 per second.
    double chance; // per second: rate * k * sqrt(k)

    friend std::ostream& operator<<(std::ostream& out, const RateCase& c)
    {
        return out << "accidents " << c.accidents << " kaputt " << c.kaputt;
    }
};

class ShakesAccidentRate : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(ShakesAccidentRate, AccidentsComeAtTheChancePerSecond)
{
    const auto c = GetParam();
    pln::Shakes shakes;
    shakes.reset(false);
    const double seconds = 5000.0;
    const double step = 0.01;
    int count = 0;
    for (double s = 0.0; s < seconds; s += step)
    {
        // The clock moves first, then the button is handled in its released state, then the
        // accidents get their turn. The starts flag is read only after all three, so it covers the
        // whole step.
        shakes.advanceClock(step);
        shakes.shake(false, 0.0, 120.0, step, 4242u);
        shakes.accidents(c.accidents, c.kaputt, s, 4242u);
        count += shakes.starts;
    }
    // A few candidates hide inside a louder neighbour, so slightly fewer than the chance are heard.
    const double expected = c.chance * seconds;
    // The margin is three standard deviations of a random count, which is about the square root of
    // its mean. With 0.15 per second, 750 are expected, the root is 27.4, and a count between
    // about 518 and 832 passes.
    EXPECT_GT(count, 0.8 * expected - 3.0 * std::sqrt(expected));
    EXPECT_LT(count, expected + 3.0 * std::sqrt(expected));
}

INSTANTIATE_TEST_SUITE_P(Rates, ShakesAccidentRate,
                         ::testing::Values(RateCase{2, 1.0f, 0.15}, RateCase{1, 1.0f, 0.05},
                                           RateCase{2, 0.5f, 0.15 * 0.5 * std::sqrt(0.5)}));

// ---------------------------------------------------------------------------------------------
// The shake button

TEST(ShakesButton, ASinglePressHeatsBy0_22AndTheKickRisesIn20MsAndDiesWithin0_8s)
{
    auto engine = plntest::preparedEngine(kRate);
    pln::HostTime time = plntest::transport(120.0, 0.0, true);
    plntest::runSubBlocks(*engine, time, 10);

    engine->settings.kick = true;
    plntest::runSubBlocks(*engine, time, 1);
    // A reference, so the later checks see the state after each further run of sub-blocks.
    const pln::Shakes& s = engine->shakes;
    EXPECT_TRUE(s.pressed);
    EXPECT_FLOAT_EQ(s.heat, 0.22f);
    // A heat of 0.22 lies below the 0.35 that brings flips and the 0.7 that brings a swap, so both
    // must still be at their idle values.
    EXPECT_EQ(s.swapIndex, -1);
    for (const double until : s.flipUntil)
        EXPECT_EQ(until, 0.0);
    EXPECT_FALSE(s.kickWasAccident);
    EXPECT_GE(s.kickModule, 0);
    EXPECT_EQ(s.kickShare[s.kickModule], 1.0f);
    engine->settings.kick = false;

    plntest::runSubBlocks(*engine, time, 30); // 20 ms after the press
    EXPECT_GT(s.kickLevel, 0.95f);
    EXPECT_LE(s.kickLevel, 1.0f);
    plntest::runSubBlocks(*engine, time, 1200); // 0.8 s later: down by e
    // 31 sub-blocks have run since the press when the level is near its top, and 1200 more follow.
    // That is 1231 / 1500 = 0.82 s, so the expected level is exp(-0.82 / 0.8), about 0.36.
    EXPECT_NEAR(s.kickLevel, std::exp(-(31.0 + 1200.0) * kBlockSeconds / 0.8), 0.01);
}

TEST(ShakesButton, AHeldShakeRepeatsEveryEighthNoteAndHeatsBy0_05Each)
{
    auto engine = plntest::preparedEngine(kRate);
    pln::HostTime time = plntest::transport(120.0, 0.0, true);
    engine->settings.kick = true;

    std::vector<double> repeats;
    float heatBefore = 0.0f;
    // At 120 beats per minute an eighth note lasts 0.25 s or 375 sub-blocks. The fourth repeat
    // would fall on i = 1500, just past the end, which leaves three.
    for (int i = 0; i < 1500; ++i) // one second
    {
        heatBefore = engine->shakes.heat;
        plntest::runSubBlocks(*engine, time, 1);
        if (engine->shakes.repeated)
        {
            repeats.push_back(i * kBlockSeconds);
            // The rise is 0.05 on top of this sub-block's decay.
            EXPECT_NEAR(engine->shakes.heat - heatBefore, 0.05f, 1e-3f);
        }
        if (i == 0)
            EXPECT_TRUE(engine->shakes.pressed);
        else
            EXPECT_FALSE(engine->shakes.pressed);
    }
    ASSERT_EQ(repeats.size(), 3u); // at 0.25, 0.5 and 0.75 s after the press
    for (std::size_t k = 0; k < repeats.size(); ++k)
        EXPECT_NEAR(repeats[k], 0.25 * (k + 1), kBlockSeconds + 1e-9);
}

TEST(ShakesButton, APressThatHeatsTo0_7FlipsTwiceAndSwapsNeighbours)
{
    pln::Shakes shakes;
    shakes.reset(false);
    // Preheated, so that one press adding 0.22 lands at about 0.72, above the 0.7 mark, without a
    // series of earlier presses.
    shakes.heat = 0.5f;
    shakes.advanceClock(kBlockSeconds);
    shakes.shake(true, 3.0, 120.0, kBlockSeconds, 55u);
    ASSERT_GE(shakes.heat, 0.7f);
    int flips = 0;
    double longest = 0.0;
    for (const double until : shakes.flipUntil)
        if (until > shakes.clock)
        {
            ++flips;
            longest = std::max(longest, until - shakes.clock);
        }
    EXPECT_GE(flips, 1); // two flips, which may hit the same module
    EXPECT_LE(flips, 2);
    // The durations grow with heat: at 0.72 a flip lasts at most 1.72 * 5 = 8.6 s, and the swap
    // below at least 1.72 * 3 = 5.16 s.
    EXPECT_LE(longest, (1.0 + shakes.heat) * 5.0);
    EXPECT_GE(shakes.swapIndex, 0);
    // The modules run from 0 to 7, so there are seven neighbouring pairs and the last one starts
    // at 6.
    EXPECT_LE(shakes.swapIndex, 6);
    EXPECT_GT(shakes.swapUntil - shakes.clock, (1.0 + shakes.heat) * 3.0 - 1e-9);
}

TEST(ShakesButton, FlipsSwitchModulesTheOtherWayButASoloOverridesThem)
{
    for (const int solo : {-1, 2})
    {
        auto engine = plntest::preparedEngine(kRate);
        pln::HostTime time = plntest::transport(120.0, 0.0, true);
        engine->settings.solo = solo;
        // Presses until heat passes 0.35: the next press flips a module.
        for (int press = 0; press < 3; ++press)
        {
            // The button must be released in between for the next press to count as a new one.
            // Each hold is 20 sub-blocks, about 13 ms, far shorter than the eighth note after
            // which a held button would repeat. Heat climbs by 0.22 per press, so it is past 0.35
            // after the second.
            engine->settings.kick = true;
            plntest::runSubBlocks(*engine, time, 20);
            engine->settings.kick = false;
            plntest::runSubBlocks(*engine, time, 20);
        }
        int flippedModule = -1;
        // If several modules are flipped, the last one found is the one examined.
        for (int m = 0; m < pln::kModuleCount; ++m)
            if (engine->shakes.flipped(m))
                flippedModule = m;
        ASSERT_GE(flippedModule, 0) << "solo " << solo;

        // A full switch takes 0.5 s: 750 sub-blocks.
        plntest::runSubBlocks(*engine, time, 760);
        // The flip has to outlast the 760 sub-blocks, about 0.51 s, or the level below would
        // already be on its way back.
        ASSERT_TRUE(engine->shakes.flipped(flippedModule));
        const float level = engine->racks[0].heads[flippedModule]->level;
        // kModuleSwitch holds pointers to the settings' switch members, so this reads the user's
        // own choice, which the flip leaves unchanged.
        const bool on = engine->settings.*pln::kModuleSwitch[flippedModule];
        if (solo >= 0)
            EXPECT_EQ(level, flippedModule == solo ? 1.0f : 0.0f) << "a solo is not flipped";
        else
            EXPECT_EQ(level, on ? 0.0f : 1.0f) << "module " << flippedModule << " is switched the other way";
    }
}

// ---------------------------------------------------------------------------------------------
// The wobble

TEST(ShakesWobble, AShakeMovesTheContinuousValuesWithinTheirRangesAndTheyComeBack)
{
    auto engine = plntest::preparedEngine(kRate);
    pln::HostTime time = plntest::transport(120.0, 0.0, true);
    plntest::runSubBlocks(*engine, time, 10);
    EXPECT_EQ(engine->wobbledA, engine->blendA) << "no wobble before a shake";

    engine->settings.kick = true;
    plntest::runSubBlocks(*engine, time, 1);
    engine->settings.kick = false;
    float largest = 0.0f;
    for (int i = 0; i < 1500; ++i)
    {
        plntest::runSubBlocks(*engine, time, 1);
        for (const auto& entry : pln::law::crazy)
        {
            // The table names each wobbled value by a pointer to member, so the same entry reads
            // it from the wobbled and from the unwobbled blend.
            const float value = engine->wobbledA.*entry.field;
            ASSERT_GE(value, entry.minimum);
            ASSERT_LE(value, 1.0f);
            largest = std::max(largest, std::abs(value - engine->blendA.*entry.field));
        }
        // The other rack gets the same wobbled values.
        for (const auto& entry : pln::law::crazy)
            ASSERT_EQ(engine->wobbledB.*entry.field, engine->wobbledA.*entry.field);
    }
    // Without a minimum movement the range checks above would also pass for a wobble that does
    // nothing.
    EXPECT_GT(largest, 0.05f);
    EXPECT_GT(engine->shakes.crazyShown, 0.0f);

    plntest::runSubBlocks(*engine, time, static_cast<int>(40.0 / kBlockSeconds));
    // The wobble must end at exactly zero and not just fade towards it, so that the blend comes
    // back unaltered in the next check.
    EXPECT_EQ(engine->shakes.crazyShown, 0.0f);
    EXPECT_EQ(engine->wobbledA, engine->blendA);
}

TEST(ShakesWobble, AccidentsNeverWobble)
{
    auto engine = accidentEngine(1234, 2, 1.0f);
    pln::HostTime time = plntest::transport(120.0, 0.0, true);
    const int blocks = static_cast<int>(30.0 / kBlockSeconds);
    int accidents = 0;
    for (int i = 0; i < blocks; ++i)
    {
        plntest::runSubBlocks(*engine, time, 1);
        accidents += engine->shakes.starts;
        ASSERT_EQ(engine->shakes.crazyShown, 0.0f);
    }
    // Shows that accidents did happen in these 30 s, otherwise the check on crazyShown would prove
    // nothing.
    EXPECT_GT(accidents, 0);
}

} // namespace
