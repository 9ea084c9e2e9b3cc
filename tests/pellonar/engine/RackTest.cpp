/*
 * Checks the rack of eight modules from outside: its latency at several sample rates, the pure
 * delay it must give with the modules off, and its calling contract on bad indices, allocation and
 * sleep. Further tests pin which fields survive prepare and reset, and the small level functions
 * behind fading. The signal tests decode an order code into a chain and let runChain pass the
 * buffers through rack.run in place, module after module, after prepare has set the rate.
 */
#include "pellonar/engine/ChainOrder.h"
#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Rack.h"
#include "pellonar/engine/Settings.h"

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{

// ---------------------------------------------------------------------------------------------
// Latency

struct LatencyCase
{
    double sampleRate;
    int u;       // the tape's fixed delay
    int latency; // U + 4

    friend std::ostream& operator<<(std::ostream& out, const LatencyCase& c) { return out << c.sampleRate << " Hz"; }
};

class RackLatency : public ::testing::TestWithParam<LatencyCase>
{
};

// The expected delay is a hundredth of the sample rate, so 10 ms, rounded half to even and raised
// to at least 4 samples. The free function must agree with what prepare stores, and the latency
// adds 4: 22050 Hz gives 220.5, then 220, then 224.
TEST_P(RackLatency, IsTheTapeDelayRoundedHalfToEvenPlusTheRotorsFour)
{
    const auto c = GetParam();
    auto rack = std::make_unique<pln::Rack>();
    rack->prepare(c.sampleRate);
    EXPECT_EQ(rack->tape.baseDelay, c.u);
    EXPECT_EQ(pln::tapeBaseDelay(c.sampleRate), c.u);
    EXPECT_EQ(rack->latency(), c.latency);
}

INSTANTIATE_TEST_SUITE_P(Rates, RackLatency,
                         ::testing::Values(LatencyCase{48000.0, 480, 484}, LatencyCase{44100.0, 441, 445},
                                           LatencyCase{22050.0, 220, 224}, // 220.5 rounds to even
                                           LatencyCase{96000.0, 960, 964}, LatencyCase{88200.0, 882, 886},
                                           LatencyCase{650.0, 6, 10},     // 6.5 rounds to even
                                           LatencyCase{750.0, 8, 12},     // 7.5 rounds to even
                                           LatencyCase{350.0, 4, 8},      // never below 4
                                           LatencyCase{100.0, 4, 8}));

// A new rack's heads already report 48000 Hz, yet the tape delay is not the 480 samples of that
// rate until prepare has run.
TEST(RackLatencyBeforePrepare, TheTapeDelayIsOne)
{
    auto rack = std::make_unique<pln::Rack>();
    EXPECT_EQ(rack->tape.baseDelay, 1);
}

// ---------------------------------------------------------------------------------------------
// The off path keeps every module aligned with the dry path

// Runs a stereo signal through all eight modules in chain order, in sub-blocks of random sizes
// 0..32, with the given levels for every module.
void runChain(pln::Rack& rack, const int (&chain)[8], std::vector<float>& left, std::vector<float>& right,
              std::mt19937& rng, float levelStart, float levelEnd)
{
    const pln::Settings settings;
    const pln::Moment moment;
    // Size 0 is drawn on purpose: pos then stays put, the modules are called with no samples, and
    // the loop draws again.
    std::uniform_int_distribution<int> blockSize(0, 32);
    const int total = static_cast<int>(left.size());
    for (int pos = 0; pos < total;)
    {
        // The last sub-block is cut to fit: with 2990 of 3000 samples done, a draw of 17 becomes
        // 10. Each module works in place, so the next one in the chain receives its output.
        const int n = std::min(blockSize(rng), total - pos);
        for (const int module : chain)
            rack.run(module, settings, left.data() + pos, right.data() + pos, n, moment, levelStart, levelEnd);
        pos += n;
    }
}

class RackOffPath : public ::testing::TestWithParam<double>
{
};

TEST_P(RackOffPath, AllModulesOffInAnyOrderDelayByExactlyTheLatency)
{
    const double sampleRate = GetParam();
    auto rack = std::make_unique<pln::Rack>();
    rack->prepare(sampleRate);
    const int latency = rack->latency();

    // Seeding from the rate gives each rate its own sequence of orders and block sizes, and the
    // same one on each run, so a failure can be repeated.
    std::mt19937 rng(static_cast<unsigned>(sampleRate));
    // Eight modules have 8! = 40320 orders, so codes run from 0 to 40319; both ends are always
    // tried, followed by 40 random ones.
    std::vector<int> codes = {0, 138, 40319, 1, 5040};
    std::uniform_int_distribution<int> anyCode(0, 40319);
    for (int i = 0; i < 40; ++i)
        codes.push_back(anyCode(rng));

    // Long enough to see well past the delay: at 48 kHz the latency is 484, which leaves 2516
    // samples of noise to compare.
    const int length = 3000;
    for (const int code : codes)
    {
        int chain[8];
        pln::law::decodeOrder(code, chain);
        // Without this the tail of the previous order would come out in the first samples, where
        // silence is expected.
        rack->reset();

        // The two channels get different seeds, so swapped or mixed channels would show up.
        const auto inLeft = cskl::test::noise(length, static_cast<uint32_t>(code) + 1);
        const auto inRight = cskl::test::noise(length, static_cast<uint32_t>(code) + 7001);
        auto left = inLeft;
        auto right = inRight;
        runChain(*rack, chain, left, right, rng, 0.0f, 0.0f);

        for (int n = 0; n < length; ++n)
        {
            // The comparison is exact, not within a tolerance: a module that is off may delay the
            // signal but must not round it.
            const float expectedLeft = n < latency ? 0.0f : inLeft[static_cast<std::size_t>(n - latency)];
            const float expectedRight = n < latency ? 0.0f : inRight[static_cast<std::size_t>(n - latency)];
            ASSERT_EQ(left[static_cast<std::size_t>(n)], expectedLeft) << "order " << code << ", sample " << n;
            ASSERT_EQ(right[static_cast<std::size_t>(n)], expectedRight) << "order " << code << ", sample " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, RackOffPath, ::testing::Values(48000.0, 44100.0, 22050.0));

TEST(RackOffPath, APrepareForANewRateClearsTheLinesAndMovesTheLatency)
{
    auto rack = std::make_unique<pln::Rack>();
    int chain[8];
    pln::law::decodeOrder(pln::law::defaultOrder(), chain);
    std::mt19937 rng(5);

    rack->prepare(48000.0);
    // Fills the delay lines with noise at the old rate, so anything prepare leaves behind would be
    // heard after the change.
    auto left = cskl::test::noise(2000, 11);
    auto right = cskl::test::noise(2000, 12);
    runChain(*rack, chain, left, right, rng, 0.0f, 0.0f);

    rack->prepare(22050.0);
    ASSERT_EQ(rack->latency(), 224);
    // The impulses differ in place and sign between the channels. With a latency of 224 they must
    // arrive at 10 + 224 = 234 and 20 + 224 = 244.
    const auto impulseLeft = cskl::test::impulse(1000, 10, 0.5f);
    const auto impulseRight = cskl::test::impulse(1000, 20, -0.25f);
    left = impulseLeft;
    right = impulseRight;
    runChain(*rack, chain, left, right, rng, 0.0f, 0.0f);
    EXPECT_EQ(cskl::test::firstNonZero(left.data(), 1000), 234); // nothing of the old noise is left
    EXPECT_EQ(left[234], 0.5f);
    EXPECT_EQ(cskl::test::firstNonZero(right.data(), 1000), 244);
    EXPECT_EQ(right[244], -0.25f);
    // firstNonZero looks only at the start of the output; the peak also rules out anything louder
    // than the impulse after it.
    EXPECT_EQ(cskl::test::peak(left.data(), 1000), 0.5f);
}

// ---------------------------------------------------------------------------------------------
// Calling contract

TEST(RackRun, AModuleIndexOutsideTheRackLeavesTheBuffersUntouched)
{
    auto rack = std::make_unique<pln::Rack>();
    rack->prepare(48000.0);
    const pln::Settings settings;
    const pln::Moment moment;
    const auto inLeft = cskl::test::noise(32, 1);
    const auto inRight = cskl::test::noise(32, 2);
    // 8 is the first index past the valid 0 to 7, and the extremes catch a range check that tests
    // one side or overflows in arithmetic on the index.
    for (const int module : {8, -1, 9, 100, INT_MIN, INT_MAX})
    {
        // Level 0 and level 1 take the off and the on path, and both must reject the index.
        for (const float level : {0.0f, 1.0f})
        {
            auto left = inLeft;
            auto right = inRight;
            rack->run(module, settings, left.data(), right.data(), 32, moment, level, level);
            EXPECT_EQ(left, inLeft) << "module " << module;
            EXPECT_EQ(right, inRight) << "module " << module;
        }
    }
}

TEST(RackRun, AllocatesNothingOnAnyPathAndNeitherDoesReset)
{
    auto rack = std::make_unique<pln::Rack>();
    rack->prepare(44100.0);
    pln::Settings settings;
    pln::Moment moment;
    std::vector<float> left = cskl::test::sine(4096, 440.0, 44100.0, 0.5f);
    std::vector<float> right = cskl::test::noise(4096, 9, 0.5f);
    struct Levels
    {
        float start, end;
    };
    // Off, fading in, fully on, fading out, off again, and a ramp that touches neither end, so
    // waking and falling asleep both happen while allocations are counted.
    const Levels levels[] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}, {0.3f, 0.7f}};

    // Created after the rack and the buffers, so their set-up is not counted; the calls from here
    // to the checks below are.
    cskl::test::AllocationGuard guard;
    // A step of 997 picks 41 orders from 0 to 39880. As 997 shares no factor with 30, they also go
    // through every pairing of the 3 tape ages and 10 echo times set below.
    for (int order = 0; order < 40320; order += 997)
    {
        int chain[8];
        pln::law::decodeOrder(order, chain);
        settings.tapeAge = order % 3;
        settings.echoTime = order % 10;
        // Block lengths run 1, 2, up to 32 and start over, so each length is used. The buffers are
        // not refilled between passes, so the output of one pass is the input of the next.
        for (const auto& l : levels)
            for (int pos = 0, n = 1; pos + n <= 4096; pos += n, n = n % 32 + 1)
            {
                // n samples at 44100 Hz advance the position by n / 22050 quarter notes, which is
                // two per second or 120 beats per minute.
                moment.ppq += n / 22050.0;
                moment.seconds += n / 44100.0;
                for (const int m : chain)
                    rack->run(m, settings, left.data() + pos, right.data() + pos, n, moment, l.start, l.end);
            }
        rack->reset();
    }
    EXPECT_EQ(guard.allocations(), 0);
    EXPECT_EQ(guard.deallocations(), 0);
    EXPECT_TRUE(cskl::test::allFinite(left.data(), 4096));
    EXPECT_TRUE(cskl::test::allFinite(right.data(), 4096));
}

TEST(RackRun, AModuleWakesOnAPositiveLevelAndSleepsOnTheFirstCallWithBothLevelsOff)
{
    auto rack = std::make_unique<pln::Rack>();
    rack->prepare(48000.0);
    const pln::Settings settings;
    const pln::Moment moment;
    std::vector<float> left(32, 0.0f), right(32, 0.0f);

    // The calls build on each other: each expectation depends on the sleep state left by the call
    // before it, so their order matters.
    for (int m = 0; m < pln::kModuleCount; ++m)
    {
        pln::ModuleHead& head = *rack->heads[m];
        EXPECT_TRUE(head.asleep) << m;

        rack->run(m, settings, left.data(), right.data(), 0, moment, 0.0f, 1.0f); // count 0 still wakes
        EXPECT_FALSE(head.asleep) << m;
        rack->run(m, settings, left.data(), right.data(), 32, moment, 1.0f, 1.0f);
        EXPECT_FALSE(head.asleep) << m;
        rack->run(m, settings, left.data(), right.data(), 32, moment, 1.0f, 0.0f); // still fading out
        EXPECT_FALSE(head.asleep) << m;
        rack->run(m, settings, left.data(), right.data(), 32, moment, 0.0f, 0.0f);
        EXPECT_TRUE(head.asleep) << m;
        // A negative level counts as off, so the module stays asleep.
        rack->run(m, settings, left.data(), right.data(), 32, moment, -0.5f, 0.0f);
        EXPECT_TRUE(head.asleep) << m;
        // A start level of 0 does not matter here; an end level above 0 is enough to wake the
        // module.
        rack->run(m, settings, left.data(), right.data(), 32, moment, 0.0f, 0.25f);
        EXPECT_FALSE(head.asleep) << m;
        rack->run(m, settings, left.data(), right.data(), 32, moment, std::nanf(""), std::nanf(""));
        EXPECT_TRUE(head.asleep) << m; // a NaN level is not above 0
    }
}

TEST(RackLifecycle, PrepareAndResetKeepTheLevelsAndResetRestoresTheChainFields)
{
    auto rack = std::make_unique<pln::Rack>();

    // Construction: every module at rest, the chain fields at their start values.
    const pln::ModuleHead* inOrder[8] = {&rack->tape, &rack->squash, &rack->phase, &rack->filter,
                                         &rack->echo, &rack->space,  &rack->pan,   &rack->rotor};
    // The heads must point at the rack's own members in this fixed order, because run and the
    // chain refer to modules by index.
    for (int m = 0; m < 8; ++m)
    {
        EXPECT_EQ(rack->heads[m], inOrder[m]);
        EXPECT_EQ(rack->heads[m]->sampleRate, 48000.0);
        EXPECT_EQ(rack->heads[m]->level, 0.0f);
        EXPECT_TRUE(rack->heads[m]->asleep);
        EXPECT_EQ(rack->chain[m], 0);
    }
    // -1 lies outside the valid codes 0 to 40319, so it cannot be mistaken for an installed order.
    EXPECT_EQ(rack->orderCode, -1);
    EXPECT_EQ(rack->fadeGain, 1.0f);
    EXPECT_EQ(rack->holdCount, 0);
    EXPECT_EQ(rack->baseOrder, -1);
    EXPECT_FALSE(rack->swapFade);
    EXPECT_TRUE(rack->idle);

    // The engine's writes survive prepare; prepare keeps the sleep state too.
    for (int m = 0; m < 8; ++m)
        rack->heads[m]->level = 0.1f * static_cast<float>(m + 1);
    rack->orderCode = 138;
    rack->baseOrder = 138;
    rack->fadeGain = 0.5f;
    rack->holdCount = 900;
    rack->swapFade = true;
    rack->idle = false;
    // One module awake among seven asleep shows that prepare keeps each module's own state and
    // does not set them alike.
    rack->squash.asleep = false;

    rack->prepare(44100.0);
    for (int m = 0; m < 8; ++m)
    {
        EXPECT_EQ(rack->heads[m]->sampleRate, 44100.0);
        EXPECT_EQ(rack->heads[m]->level, 0.1f * static_cast<float>(m + 1));
        EXPECT_EQ(rack->heads[m]->asleep, m != pln::kSquash);
    }
    EXPECT_EQ(rack->fadeGain, 0.5f);
    EXPECT_EQ(rack->holdCount, 900);
    EXPECT_FALSE(rack->idle);

    // Reset puts the modules to sleep and the fade fields back to their start values, but keeps
    // the levels, the sample rate and with it the latency of 441 + 4 = 445.
    rack->reset();
    for (int m = 0; m < 8; ++m)
    {
        EXPECT_EQ(rack->heads[m]->level, 0.1f * static_cast<float>(m + 1));
        EXPECT_TRUE(rack->heads[m]->asleep);
        EXPECT_EQ(rack->heads[m]->sampleRate, 44100.0);
    }
    EXPECT_EQ(rack->latency(), 445);
    EXPECT_EQ(rack->fadeGain, 1.0f);
    EXPECT_EQ(rack->holdCount, 0);
    EXPECT_FALSE(rack->swapFade);
    EXPECT_TRUE(rack->idle);
    EXPECT_EQ(rack->orderCode, 138); // the engine reinstalls the order when it starts the rack
}

// ---------------------------------------------------------------------------------------------
// The on-level law shared by every module

TEST(LevelLaw, ATwoLevelsOffTestCountsOnlyLevelsAboveZero)
{
    struct Case
    {
        float start, end;
        bool off;
    };
    // Off means that neither level is above 0. Comparisons with NaN are false, so two NaNs count
    // as off, while NaN beside 0.5 is on; a test written as both levels <= 0 would get the NaN
    // pair wrong.
    const Case cases[] = {{0.0f, 0.0f, true},     {-1.0f, 0.0f, true},      {-0.0f, -0.0f, true},
                          {0.0f, 1e-9f, false},   {1e-9f, 0.0f, false},     {1.0f, 1.0f, false},
                          {std::nanf(""), std::nanf(""), true}, {std::nanf(""), 0.5f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(pln::levelsOff(c.start, c.end), c.off) << c.start << " .. " << c.end;
}

TEST(LevelLaw, FadingInStartsOnThePureDryAndGrowsTheWetShareLinearly)
{
    for (const int count : {1, 7, 31, 32})
    {
        const auto dry = cskl::test::noise(count, 21);
        const auto wet = cskl::test::sine(count, 1000.0, 48000.0, 0.9f);
        for (int n = 0; n < count; ++n)
        {
            const auto i = static_cast<std::size_t>(n);
            // The ramp divides by count, not count - 1, so the last sample stops one step short:
            // with 32 samples it is at 31 / 32 = 0.96875. The next sub-block then starts on the
            // end level without repeating it.
            const float w = pln::levelAt(0.0f, 1.0f, n, count);
            EXPECT_FLOAT_EQ(w, static_cast<float>(n) / static_cast<float>(count));
            const float out = pln::crossfade(dry[i], wet[i], w);
            if (n == 0)
                EXPECT_EQ(out, dry[0]); // the first sample is exactly the dry signal
            else
                EXPECT_NEAR(out, dry[i] + (wet[i] - dry[i]) * static_cast<double>(n) / count, 1e-6);
        }
        // Just after the last sample the level has reached its end.
        EXPECT_EQ(pln::levelAt(0.0f, 1.0f, count, count), 1.0f);
        EXPECT_EQ(pln::levelAt(0.25f, 0.75f, 0, count), 0.25f);
        // At full level the wet sample must come back exactly, with no rounding left over from the
        // dry one.
        EXPECT_EQ(pln::crossfade(0.3f, -0.7f, 1.0f), -0.7f);
    }
}

} // namespace
