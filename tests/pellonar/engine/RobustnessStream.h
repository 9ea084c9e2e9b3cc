#pragma once

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace pln::test
{

// The robustness check shared by the module tests that run one long stream: noise whose level
// jumps every 4800 samples between silence, denormal-small, full scale and far beyond, played in
// sub-blocks of 0 to 32 samples with levels of 0, 0.5 or 1 at either end. Now and then (one
// sub-block in 40) `retune()` throws new settings at the module; `runSubBlock(left, right, count,
// levelStart, levelEnd)` moves the clock, runs the module and returns whether its display is
// finite. Every output sample and display must stay finite, and nothing may allocate.
//
// `random` is the test's own generator, which `retune` draws from too, so each test keeps the
// exact stream of settings and input it always had.
template <typename Retune, typename RunSubBlock>
void expectFiniteStreamWithoutAllocation(std::mt19937& random, int length, std::uint32_t leftSeed,
                                         std::uint32_t rightSeed, Retune retune, RunSubBlock runSubBlock)
{
    const float unitValues[] = {0.0f, 0.5f, 1.0f};
    const float amplitudes[] = {0.0f, 1e-30f, 1.0f, 1e4f, 1e15f};

    std::vector<float> left = cskl::test::noise(length, leftSeed), right = cskl::test::noise(length, rightSeed);
    for (int start = 0; start < length; start += 4800)
    {
        const float amplitude = amplitudes[random() % 5];
        for (int n = start; n < start + 4800; ++n)
        {
            left[static_cast<std::size_t>(n)] *= amplitude;
            right[static_cast<std::size_t>(n)] *= amplitude;
        }
    }

    bool finite = true;
    {
        cskl::test::AllocationGuard guard;
        for (int start = 0; start < length;)
        {
            const int count = std::min(static_cast<int>(random() % 33), length - start);
            if (random() % 40 == 0)
                retune();
            const float levelStart = unitValues[random() % 3];
            const float levelEnd = unitValues[random() % 3];
            const bool displayFinite = runSubBlock(left.data() + start, right.data() + start, count, levelStart, levelEnd);
            finite = finite && cskl::test::allFinite(left.data() + start, count)
                     && cskl::test::allFinite(right.data() + start, count) && displayFinite;
            start += count;
        }
        EXPECT_EQ(guard.allocations(), 0u);
        EXPECT_EQ(guard.deallocations(), 0u);
    }
    EXPECT_TRUE(finite);
}

} // namespace pln::test
