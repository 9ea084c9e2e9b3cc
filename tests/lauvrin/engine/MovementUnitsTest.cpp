#include "UnitRig.h"

#include <support/Signals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using lvtest::Values;

constexpr int kMod = 3, kTremolo = 4, kRingmod = 8, kTape = 11;

// The positions at which the tremolo's gain on a constant input rises through its middle.
std::vector<int> risingMiddles(const std::vector<float>& gain)
{
    const float middle = 0.5f * (*std::max_element(gain.begin(), gain.end()) + *std::min_element(gain.begin(), gain.end()));
    std::vector<int> at;
    for (std::size_t i = 1; i < gain.size(); ++i)
        if (gain[i - 1] < middle && gain[i] >= middle)
            at.push_back(static_cast<int>(i));
    return at;
}

TEST(TremoloUnit, InTimeCyclesFollowTheDivisionOfTheBeat)
{
    struct Case
    {
        float u0;
        int cycleSamples; // at 120 bpm and 48 kHz a beat is 24000 samples
    };
    for (const Case c : { Case { 0.5f, 8000 }, Case { 0.1f, 24000 }, Case { 1.0f, 4000 }, Case { 0.3f, 12000 } })
    {
        auto unit = lvtest::prepared(kTremolo);
        std::vector<float> left(96000, 1.0f), right(96000, 1.0f);
        // full depth, soft shape, no spread
        lvtest::runNormalised(*unit, kTremolo, left, right, { c.u0, 1.0f, 0.0f, 0.0f }, 1, lvtest::context(120.0));
        const auto at = risingMiddles(left);
        ASSERT_GE(at.size(), 3u) << c.u0;
        for (std::size_t k = 1; k < at.size(); ++k)
            EXPECT_NEAR(at[k] - at[k - 1], c.cycleSamples, 1) << c.u0;
    }
}

TEST(TremoloUnit, InTimeLocksToTheSongPositionWhilePlaying)
{
    // At ppq 0.25 with a one-beat cycle the phase is a quarter: the gain there is at its top.
    auto unit = lvtest::prepared(kTremolo);
    std::vector<float> left(64, 1.0f), right(64, 1.0f);
    lvtest::runNormalised(*unit, kTremolo, left, right, { 0.1f, 1.0f, 0.0f, 0.0f }, 1, lvtest::context(120.0, true, 0.25));
    EXPECT_NEAR(left[0], 1.0f, 1e-4f);
    // and at ppq 0.75 at its bottom, 1 − depth
    unit->reset();
    std::fill(left.begin(), left.end(), 1.0f);
    std::fill(right.begin(), right.end(), 1.0f);
    lvtest::runNormalised(*unit, kTremolo, left, right, { 0.1f, 1.0f, 0.0f, 0.0f }, 1, lvtest::context(120.0, true, 0.75));
    EXPECT_NEAR(left[0], 0.15f, 1e-4f);
}

TEST(TremoloUnit, FreeRateSwingsBetweenOneAndOneMinusDepth)
{
    auto unit = lvtest::prepared(kTremolo);
    std::vector<float> left(48000, 1.0f), right(48000, 1.0f);
    // 1 Hz, depth 0.85, hardest shape, half spread
    lvtest::runNormalised(*unit, kTremolo, left, right, { 0.0f, 1.0f, 1.0f, 0.5f }, 0, lvtest::context());
    EXPECT_NEAR(*std::max_element(left.begin(), left.end()), 1.0f, 1e-4f);
    EXPECT_NEAR(*std::min_element(left.begin(), left.end()), 0.15f, 1e-4f);
    // The right side runs a quarter cycle (spread 0.5 × 0.5) ahead.
    EXPECT_NEAR(right[0], left[12000], 1e-3f);
}

TEST(RingmodUnit, SineCarrierMultipliesTheInput)
{
    auto unit = lvtest::prepared(kRingmod);
    std::vector<float> left(4800, 1.0f), right(4800, 1.0f);
    // 300 Hz, full mix, no drift, the right carrier a quarter cycle ahead
    lvtest::run(*unit, left, right, { 300.0f, 1.0f, 0.0f, 0.25f }, {}, 0, lvtest::context());
    for (int n : { 0, 17, 160, 4799 })
    {
        const double phase = (n + 1) * 300.0 / lvtest::kRate;
        EXPECT_NEAR(lvtest::at(left, n), std::sin(2.0 * std::numbers::pi * phase), 1e-3) << n;
        EXPECT_NEAR(lvtest::at(right, n), std::cos(2.0 * std::numbers::pi * phase), 1e-3) << n;
    }
}

TEST(TapeUnit, WithoutWobbleItIsASixMillisecondDelay)
{
    auto unit = lvtest::prepared(kTape);
    auto left = cskl::test::impulse(1000, 0, 0.1f);
    auto right = left;
    // no wow, no flutter, 0 dB drive, tone at the top
    lvtest::run(*unit, left, right, { 0.0f, 0.0f, 0.0f, 14000.0f }, {}, 0, lvtest::context());
    EXPECT_EQ(cskl::test::firstNonZero(left.data(), 1000), 288);
    EXPECT_EQ(cskl::test::firstNonZero(right.data(), 1000), 288);
}

TEST(ModUnit, DryPlusDelayedCopyWithoutFeedback)
{
    auto unit = lvtest::prepared(kMod);
    auto left = cskl::test::impulse(2000);
    auto right = left;
    // 10 ms delay, no depth, no feedback: (y + x) × 0.7 with y the input 10 ms + 1 sample ago
    lvtest::run(*unit, left, right, { 10.0f, 0.0f, 1.0f, 0.0f }, {}, 0, lvtest::context());
    EXPECT_FLOAT_EQ(left[0], 0.7f);
    EXPECT_EQ(cskl::test::firstNonZero(left.data() + 1, 1999) + 1, 481);
    EXPECT_NEAR(left[481], 0.7f * std::tanh(1.0f), 1e-5f);
}
} // namespace
