#pragma once

#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Settings.h"

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace pln::test
{

// What one round of the sweep lets a module test choose: the settings, the moment and the input,
// drawn from the round's generator.
struct RobustnessRound
{
    int index;
    double sampleRate;
    std::mt19937& rng;
    std::uniform_real_distribution<float>& unit;
    pln::Settings& settings;
    pln::Moment& moment;
    std::vector<float>& left;
    std::vector<float>& right;

    float draw() { return unit(rng); }
};

// The input most module tests use: on every third round a full-scale square at the Nyquist rate,
// otherwise uniform noise, both at `amplitude`; the right channel the left inverted, or on every
// fourth round a constant.
inline void fillSquareOrNoise(RobustnessRound& round, float amplitude)
{
    const int length = static_cast<int>(round.left.size());
    for (int n = 0; n < length; ++n)
    {
        const float shape = round.index % 3 == 0 ? (n % 2 == 0 ? 1.0f : -1.0f) : 2.0f * round.draw() - 1.0f;
        round.left[static_cast<std::size_t>(n)] = amplitude * shape;
        round.right[static_cast<std::size_t>(n)] = round.index % 4 == 1 ? amplitude : -amplitude * shape;
    }
}

// The robustness check shared by the module tests that work in rounds: at 22.05, 48 and 192 kHz,
// 120 rounds of 4096 samples, each with settings, moment and input from `setUpRound(round)`, run
// in sub-blocks of 0 to 32 samples under a level ramp that may start or end at 0, the module
// reset after every tenth round. `advance(moment, count, sampleRate)` moves the clock after each
// sub-block, `checkDisplay(module)` looks at what the module published after each round. No
// sample may turn non-finite, and nothing may allocate; the first failing round ends the test.
//
// The generator is seeded with the rate plus `seedOffset`, so each test keeps the rounds it
// always had.
template <typename State, typename SetUpRound, typename Advance, typename CheckDisplay>
void expectFiniteRoundsWithoutAllocation(unsigned seedOffset, SetUpRound setUpRound, Advance advance,
                                         CheckDisplay checkDisplay)
{
    for (const double sr : {22050.0, 48000.0, 192000.0})
    {
        auto module = std::make_unique<State>();
        module->prepare(sr);
        std::mt19937 rng(static_cast<unsigned>(sr) + seedOffset);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::uniform_int_distribution<int> blockSize(0, 32);

        const int length = 4096;
        std::vector<float> left(length), right(length);
        pln::Settings settings;
        pln::Moment moment;

        cskl::test::AllocationGuard guard;
        for (int round = 0; round < 120; ++round)
        {
            RobustnessRound r{round, sr, rng, unit, settings, moment, left, right};
            setUpRound(r);
            const float levelStart = round % 6 == 5 ? 0.0f : unit(rng);
            const float levelEnd = round % 6 == 4 ? 0.0f : 1.0f;
            for (int pos = 0; pos < length;)
            {
                const int n = std::min(blockSize(rng), length - pos);
                module->run(settings, left.data() + pos, right.data() + pos, n, moment, levelStart, levelEnd);
                pos += n;
                advance(moment, n, sr);
            }
            ASSERT_TRUE(cskl::test::allFinite(left.data(), length)) << "round " << round << " at " << sr;
            ASSERT_TRUE(cskl::test::allFinite(right.data(), length)) << "round " << round << " at " << sr;
            checkDisplay(static_cast<const State&>(*module));
            if (::testing::Test::HasFatalFailure())
                return;
            if (round % 10 == 9)
                module->reset();
        }
        EXPECT_EQ(guard.allocations(), 0u);
        EXPECT_EQ(guard.deallocations(), 0u);
    }
}

} // namespace pln::test
