#include "EngineSteps.h"

#include "pellonar/engine/ChainOrder.h"
#include "pellonar/engine/Engine.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <thread>

namespace
{

using plntest::smoothstep;

// Sound B for the A/B tests: the same layout as the defaults, every continuous value moved.
pln::Settings continuousOther()
{
    pln::Settings b;
    b.tapeDrive = 0.9f;
    b.squashAmount = 0.1f;
    b.phaseDepth = 1.0f;
    b.echoRepeats = 0.8f;
    b.spaceSize = 0.1f;
    b.spaceMix = 0.9f;
    b.panWidth = 1.0f;
    b.kaputt = 0.0f;
    return b;
}

// ---------------------------------------------------------------------------------------------
// Two racks

TEST(EngineRacks, SoundsThatDifferOnlyInContinuousValuesRunOneRackAtEveryPosition)
{
    auto engine = plntest::preparedEngine();
    engine->offerOther(continuousOther(), 0, true);
    engine->reset();
    pln::HostTime time;

    for (int step = 0; step <= 100; ++step)
    {
        engine->settings.morph = static_cast<float>(step) / 100.0f;
        plntest::runSubBlocks(*engine, time, 8);
        ASSERT_FALSE(engine->split) << "morph " << engine->settings.morph;
        ASSERT_EQ(engine->rackMix, 0.0f);
        ASSERT_TRUE(engine->racks[1].idle);
        ASSERT_FALSE(engine->racks[0].idle);
    }
    // Settled at B, the one rack plays B's values.
    plntest::runSubBlocks(*engine, time, 1000);
    EXPECT_TRUE(engine->racks[1].idle);
    EXPECT_FLOAT_EQ(engine->wobbledA.spaceMix, 0.9f);
}

struct CrossfadeCase
{
    int slot; // the heard slot: rack `slot` plays the parameters' sound

    friend std::ostream& operator<<(std::ostream& out, const CrossfadeCase& c) { return out << "slot " << c.slot; }
};

class EngineRackCrossfade : public ::testing::TestWithParam<CrossfadeCase>
{
};

TEST_P(EngineRackCrossfade, DifferentOrdersCrossOverTheMiddleHalfOfTheMorphWithASmoothstep)
{
    const int slot = GetParam().slot;
    auto engine = plntest::preparedEngine();
    pln::Settings other;
    other.order = 0; // the ascending chain; the parameters keep the usual one
    engine->offerOther(other, slot, true);
    engine->settings.morph = slot == 0 ? 0.0f : 1.0f; // start on the parameters' own sound
    engine->reset();
    pln::HostTime time;

    // Morph slowly across the whole travel and back; the rack weight follows the curve exactly.
    int heardBoth = 0;
    for (int step = 0; step <= 800; ++step)
    {
        const float sweep = step <= 400 ? step / 400.0f : (800 - step) / 400.0f;
        engine->settings.morph = slot == 0 ? sweep : 1.0f - sweep;
        plntest::runSubBlocks(*engine, time, 4);

        const float x = slot == 0 ? engine->morph.morphPos : 1.0f - engine->morph.morphPos; // toward the other sound
        const float towardB = slot == 0 ? x : 1.0f - x; // morph position, 0 = A
        const float expectedB = smoothstep(std::clamp((towardB - 0.25f) * 2.0f, 0.0f, 1.0f));
        if (x > 0.0f)
        {
            ASSERT_TRUE(engine->split);
        }
        if (!engine->split)
            continue; // at the parameters' own sound the blend is exact and nothing moves
        ASSERT_NEAR(engine->rackMix, expectedB, 1e-6f) << "morph " << towardB;
        // A rack is idle only once its weight has been 0 for a whole sub-block.
        if (engine->rackMix < 1.0f)
        {
            ASSERT_FALSE(engine->racks[0].idle) << "morph " << towardB;
        }
        if (engine->rackMix > 0.0f)
        {
            ASSERT_FALSE(engine->racks[1].idle) << "morph " << towardB;
        }
        if (engine->racks[0].idle)
        {
            ASSERT_EQ(engine->rackMix, 1.0f);
        }
        if (engine->racks[1].idle)
        {
            ASSERT_EQ(engine->rackMix, 0.0f);
        }
        if (towardB < 0.25f)
        {
            ASSERT_EQ(engine->rackMix, 0.0f);
        }
        if (towardB > 0.75f)
        {
            ASSERT_EQ(engine->rackMix, 1.0f);
        }
        heardBoth += !engine->racks[0].idle && !engine->racks[1].idle;
    }
    EXPECT_GT(heardBoth, 300);

    // At the two ends exactly one rack runs: rack 0 for A, rack 1 for B.
    engine->settings.morph = 0.0f;
    plntest::runSubBlocks(*engine, time, 1500);
    EXPECT_EQ(engine->morph.morphPos, 0.0f);
    EXPECT_FALSE(engine->racks[0].idle);
    EXPECT_TRUE(engine->racks[1].idle);
    engine->settings.morph = 1.0f;
    plntest::runSubBlocks(*engine, time, 1500);
    EXPECT_EQ(engine->morph.morphPos, 1.0f);
    EXPECT_TRUE(engine->racks[0].idle);
    EXPECT_FALSE(engine->racks[1].idle);
}

INSTANTIATE_TEST_SUITE_P(Slots, EngineRackCrossfade, ::testing::Values(CrossfadeCase{0}, CrossfadeCase{1}));

TEST(EngineRacks, AJumpOfTheMorphCrossfadesTheRacksInNoLessThan30Milliseconds)
{
    auto engine = plntest::preparedEngine();
    pln::Settings other;
    other.order = 0; // another chain than the parameters' usual one
    engine->offerOther(other, 0, true);
    engine->reset();
    pln::HostTime time;

    engine->settings.morphAuto = true; // an auto-morph pinned to B jumps the position (after the snap)
    engine->autoPin = 1;
    plntest::runSubBlocks(*engine, time, 1);
    ASSERT_EQ(engine->morph.morphPos, 1.0f);
    // 30 ms at 48 kHz = 1440 samples = 45 sub-blocks of 32.
    for (int i = 1; i <= 45; ++i)
    {
        plntest::runSubBlocks(*engine, time, 1);
        ASSERT_NEAR(engine->rackMix, std::min(1.0f, (i + 1) / 45.0f), 1e-5f) << i;
    }
}

// ---------------------------------------------------------------------------------------------
// Order change inside one rack

struct OrderChangeCase
{
    double sampleRate;
    int latency;

    friend std::ostream& operator<<(std::ostream& out, const OrderChangeCase& c) { return out << c.sampleRate << " Hz"; }
};

class EngineOrderChange : public ::testing::TestWithParam<OrderChangeCase>
{
};

TEST_P(EngineOrderChange, FadesOutIn10MsStaysSilentForTheLatencyPlus32AndFadesBackIn)
{
    const auto c = GetParam();
    auto engine = plntest::preparedEngine(c.sampleRate);
    ASSERT_EQ(engine->latency, c.latency);
    pln::HostTime time;
    plntest::runSubBlocks(*engine, time, 10);
    ASSERT_EQ(engine->racks[0].fadeGain, 1.0f);

    engine->settings.order = 40319;
    const int fadeSamples = static_cast<int>(std::ceil(0.01 * c.sampleRate));
    int samples = 0;
    int silentFrom = -1, silentTo = -1, steadyAt = -1;
    while (samples < 10 * fadeSamples && steadyAt < 0)
    {
        plntest::runSubBlocks(*engine, time, 1);
        samples += 32;
        const float g = engine->racks[0].fadeGain;
        if (g <= 0.0f && silentFrom < 0)
            silentFrom = samples;
        if (g > 0.0f && silentFrom >= 0 && silentTo < 0)
            silentTo = samples - 32; // the last silent sub-block ended here
        if (g >= 1.0f && silentTo >= 0)
            steadyAt = samples;
    }

    // Out within 10 ms (rounded up to whole sub-blocks).
    EXPECT_GE(silentFrom, fadeSamples);
    EXPECT_LE(silentFrom, fadeSamples + 32);
    // Silent for at least the latency plus 32 samples, and no whole sub-block longer.
    EXPECT_GE(silentTo - silentFrom, c.latency + 32);
    EXPECT_LT(silentTo - silentFrom, c.latency + 32 + 32 + 1);
    // Back in within 10 ms, in the new order.
    EXPECT_GE(steadyAt - silentTo, fadeSamples);
    EXPECT_LE(steadyAt - silentTo, fadeSamples + 32);
    int descending[8];
    pln::law::decodeOrder(40319, descending);
    EXPECT_TRUE(std::equal(descending, descending + 8, engine->racks[0].chain));
    EXPECT_EQ(engine->racks[0].orderCode, 40319);
}

INSTANTIATE_TEST_SUITE_P(Rates, EngineOrderChange,
                         ::testing::Values(OrderChangeCase{48000.0, 484}, OrderChangeCase{44100.0, 445},
                                           OrderChangeCase{96000.0, 964}));

TEST(EngineOrderChange, AnAccidentSwapFadesOver250MillisecondsEachWay)
{
    auto engine = plntest::preparedEngine();
    pln::HostTime time = plntest::transport(120.0, 0.0, true);
    plntest::runSubBlocks(*engine, time, 10);

    // Four quick shakes heat the rack past 0.7: the fourth press swaps two chain neighbours.
    for (int press = 0; press < 4; ++press)
    {
        engine->settings.kick = true;
        plntest::runSubBlocks(*engine, time, 30);
        engine->settings.kick = false;
        plntest::runSubBlocks(*engine, time, 30);
    }
    const pln::Rack& rack = engine->racks[0];
    ASSERT_GE(engine->shakes.swapIndex, 0);
    ASSERT_TRUE(rack.swapFade);

    // 250 ms at 48 kHz is 375 sub-blocks: the fade runs at 1/375 per sub-block each way.
    float previous = rack.fadeGain;
    int fadingOut = 0;
    while (rack.fadeGain > 0.0f)
    {
        plntest::runSubBlocks(*engine, time, 1);
        EXPECT_NEAR(previous - rack.fadeGain, std::min(previous, 1.0f / 375.0f), 1e-5f);
        previous = rack.fadeGain;
        ++fadingOut;
    }
    EXPECT_LE(fadingOut, 375);
    EXPECT_EQ(rack.orderCode, engine->swappedOrder(engine->settings.order));
    EXPECT_EQ(rack.baseOrder, engine->settings.order);
}

// ---------------------------------------------------------------------------------------------
// Reset and the other sound

TEST(EngineReset, TakesOverAPendingOtherSoundEvenWhileHeld)
{
    auto engine = plntest::preparedEngine();
    engine->hold = true;
    pln::Settings b = continuousOther();
    b.morph = 0.0f;
    engine->offerOther(b, 1, true);
    engine->reset();
    EXPECT_FALSE(engine->pending);
    EXPECT_TRUE(engine->hasOther);
    EXPECT_EQ(engine->slot, 1);
    EXPECT_EQ(engine->other, b);
    // Slot 1 with the morph at A: the heard sound is the other one, on rack 0.
    EXPECT_EQ(engine->rackMix, 0.0f);
    EXPECT_FALSE(engine->racks[0].idle);
    EXPECT_TRUE(engine->racks[1].idle);
}

TEST(EngineHandOver, WaitsWhileTheMessageThreadHoldsTheLockAndTakesTheSoundLater)
{
    auto engine = plntest::preparedEngine();
    pln::Settings b = continuousOther();
    engine->offerOther(b, 0, true);

    engine->pendingLock.enter(); // the message thread is in the middle of writing
    EXPECT_FALSE(engine->takePending());
    EXPECT_FALSE(engine->hasOther);
    engine->pendingLock.exit();

    EXPECT_TRUE(engine->takePending());
    EXPECT_TRUE(engine->hasOther);
    EXPECT_EQ(engine->other, b);
    EXPECT_FALSE(engine->takePending()); // nothing pending any more
}

TEST(EngineHandOver, AConcurrentWriterNeverDeliversATornSound)
{
    auto engine = plntest::preparedEngine();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
        {
            pln::Settings s;
            s.tapeDrive = static_cast<float>(i);
            s.spaceMix = static_cast<float>(i);
            engine->offerOther(s, i % 2, true);
        }
        done = true;
    });
    int taken = 0;
    while (!done || engine->pending)
        if (engine->takePending())
        {
            ++taken;
            ASSERT_EQ(engine->other.tapeDrive, engine->other.spaceMix);
            ASSERT_EQ(engine->slot, static_cast<int>(engine->other.tapeDrive) % 2);
        }
    writer.join();
    EXPECT_GT(taken, 0);
}

TEST(EngineReset, WithASoloedModuleOnlyThatModuleIsOn)
{
    pln::Settings settings;
    settings.solo = 3; // the filter, off in the defaults
    auto engine = plntest::preparedEngine(48000.0, settings);
    for (const pln::Rack& rack : engine->racks)
        for (int m = 0; m < pln::kModuleCount; ++m)
            EXPECT_EQ(rack.heads[m]->level, m == 3 ? 1.0f : 0.0f) << m;
}

TEST(EngineReset, SetsTheModuleLevelsToTheOnWeightsAndStartsTheHeardRack)
{
    pln::Settings settings;
    settings.echoOn = false;
    settings.order = 40319;
    auto engine = plntest::preparedEngine(44100.0, settings);
    for (int m = 0; m < pln::kModuleCount; ++m)
        EXPECT_EQ(engine->racks[0].heads[m]->level, settings.*pln::kModuleSwitch[m] ? 1.0f : 0.0f) << m;
    EXPECT_FALSE(engine->racks[0].idle);
    EXPECT_TRUE(engine->racks[1].idle);
    EXPECT_EQ(engine->racks[0].orderCode, 40319);
    EXPECT_EQ(engine->racks[0].fadeGain, 1.0f);
    EXPECT_EQ(engine->latency, 445);
}

// ---------------------------------------------------------------------------------------------
// Module levels

TEST(EngineModules, ASwitchedModuleRampsItsLevelOver30Milliseconds)
{
    auto engine = plntest::preparedEngine();
    pln::HostTime time;
    engine->settings.filterOn = true;
    // 30 ms = 45 sub-blocks of 32 at 48 kHz.
    for (int i = 1; i <= 45; ++i)
    {
        plntest::runSubBlocks(*engine, time, 1);
        ASSERT_NEAR(engine->racks[0].filter.level, std::min(1.0f, i / 45.0f), 1e-5f) << i;
    }
    plntest::runSubBlocks(*engine, time, 1);
    EXPECT_EQ(engine->racks[0].filter.level, 1.0f);
}

TEST(EngineModules, RenderingAllocatesNothing)
{
    auto engine = plntest::preparedEngine();
    pln::Settings other = continuousOther();
    other.order = 40319;
    other.spaceType = 2;
    engine->offerOther(other, 0, true);
    engine->reset();
    pln::HostTime time = plntest::transport(133.0, 3.0, true, 7, 8);
    engine->settings.accidents = 2;
    engine->settings.kaputt = 1.0f;

    cskl::test::AllocationGuard guard;
    for (int i = 0; i < 400; ++i)
    {
        engine->settings.morph = static_cast<float>(i % 100) / 99.0f;
        engine->settings.kick = (i / 10) % 2 == 0;
        engine->settings.order = (i / 50) * 997;
        plntest::runSubBlocks(*engine, time, 5, 1 + i % 32);
    }
    EXPECT_EQ(guard.allocations(), 0u);
    EXPECT_EQ(guard.deallocations(), 0u);
}

} // namespace
