// What the host's audio thread relies on: process allocates nothing, and no setting (in or
// far out of range) and no finite input, in blocks of any size, produces NaN or infinity.

#include "DeckRender.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <random>
#include <ostream>
#include <string>

namespace bvx::test
{
namespace
{

// Feeds seeded noise through a deck held at extreme settings and checks that what comes out is
// finite and within a bound that scales with the input. The settings builders feed one shared
// table, extremes(), which the parameterised cases address by index and the allocation test walks
// in turn. A case either keeps one entry for the whole render or jumps to a random entry at each
// block, and the jumping cases skip the peak bound. Two separate tests cover heap use during
// processing and a deck that was never prepared.
TapeDeck::Settings allAtMaximum()
{
    TapeDeck::Settings s;
    s.delayMs = 120.0f;
    s.rateHz = 3.0f;
    s.depthMs = 20.0f;
    s.wow = 1.0f;
    s.flutter = 1.0f;
    s.drive = 1.0f;
    s.lowCutHz = 600.0f;
    s.highCutHz = 2000.0f;
    s.levelDb = 6.0f;
    s.pan = 1.0f;
    s.spread = 1.0f;
    s.shape = TapeDeck::random;
    return s;
}

// Fields not set here keep the defaults of TapeDeck::Settings.
TapeDeck::Settings allAtMinimum()
{
    TapeDeck::Settings s;
    s.rateHz = 0.0f;
    s.levelDb = -60.0f;
    s.pan = -1.0f;
    return s;
}

TapeDeck::Settings farAboveRange()
{
    TapeDeck::Settings s;
    s.delayMs = 1.0e6f;
    s.rateHz = 1.0e4f;
    s.depthMs = 1.0e5f;
    s.wow = 50.0f;
    s.flutter = 50.0f;
    s.drive = 10.0f;
    s.lowCutHz = 1.0e6f;
    // Together with lowCutHz this crosses the corners: the high cut lies far below the low cut.
    s.highCutHz = 1.0f;
    // Kept at the value of allAtMaximum, because the 8x peak bound reckons with +6 dB of level.
    s.levelDb = 6.0f;
    s.pan = 5.0f;
    s.spread = 3.0f;
    s.shape = 99;
    return s;
}

TapeDeck::Settings farBelowRange()
{
    TapeDeck::Settings s;
    s.delayMs = -1.0e3f;
    s.rateHz = -5.0f;
    s.depthMs = -1.0e3f;
    s.wow = -5.0f;
    s.flutter = -5.0f;
    s.drive = -3.0f;
    s.lowCutHz = -10.0f;
    s.highCutHz = -10.0f;
    // As a plain gain this would be 10^(-1000/20) = 1e-50, which is below the smallest float and
    // rounds to zero.
    s.levelDb = -1000.0f;
    s.pan = -5.0f;
    s.spread = -2.0f;
    s.shape = -4;
    return s;
}

// Every field not overridden here follows allAtMaximum, so an edit there changes this case too.
TapeDeck::Settings busy()
{
    auto s = allAtMaximum();
    s.delayMs = 30.0f;
    s.drive = 0.7f;
    s.pan = 0.3f;
    s.shape = TapeDeck::sine;
    return s;
}

// Built once, on the first call. The order must match names[] in extremeCases(), which labels
// entries by index.
const std::vector<TapeDeck::Settings>& extremes()
{
    static const std::vector<TapeDeck::Settings> all { allAtMaximum(), allAtMinimum(), farAboveRange(), farBelowRange(), busy() };
    return all;
}

struct Extreme
{
    std::string name;
    DeckPath path;
    float amplitude;
    int settingsIndex; // into extremes(); -1 jumps between them at every block
};

// Test names in failure messages instead of byte dumps.
std::ostream& operator<< (std::ostream& os, const Extreme& c)
{
    return os << c.name;
}

class ExtremeSettings : public ::testing::TestWithParam<Extreme>
{
};

TEST_P (ExtremeSettings, OutputStaysFiniteAndBoundedForRandomBlockSizes)
{
    const auto& c = GetParam();
    const bool jumping = c.settingsIndex < 0;
    // A jumping case starts from entry 0, since its index of -1 cast to size_t would read far
    // outside the table.
    auto deck = preparedDeck (extremes()[jumping ? 0 : static_cast<size_t> (c.settingsIndex)], 77);

    const int n = 3 * 48000;
    const auto inL = cskl::test::noise (n, 31, c.amplitude);
    const auto inR = cskl::test::noise (n, 32, c.amplitude);
    // Zero-filled, so a channel that the path leaves unwritten still passes the checks below.
    StereoSignal out { std::vector<float> (static_cast<size_t> (n), 0.0f), std::vector<float> (static_cast<size_t> (n), 0.0f) };

    std::mt19937 random (1234);
    std::uniform_int_distribution<int> blockSize (1, 1500);
    // Both ends are inclusive, hence size() - 1. The same entry may be drawn twice running.
    std::uniform_int_distribution<size_t> pick (0, extremes().size() - 1);
    for (int start = 0; start < n;)
    {
        const int length = std::min (blockSize (random), n - start);
        if (jumping)
        {
            deck->settings = extremes()[pick (random)];
            deck->updateFilters();
        }
        renderRange (*deck, c.path, inL, inR, out, start, start + length, length);
        ASSERT_TRUE (std::isfinite (deck->currentDelayMs));
        ASSERT_TRUE (std::isfinite (deck->tapeSpeed));
        start += length;
    }

    // Finiteness comes before the peaks because NaN compares false with everything, so a search
    // for the largest sample can pass over it.
    ASSERT_TRUE (cskl::test::allFinite (out.left.data(), n));
    ASSERT_TRUE (cskl::test::allFinite (out.right.data(), n));
    // +6 dB, the +3 dB balance, the head bump and interpolation overshoot stay well below 8x.
    // (Jumps far outside the corner ranges, say from 600 Hz high-pass to a 10 Hz low-pass,
    // ring loudly because the filter states carry over; they need only stay finite.)
    if (jumping)
        return;
    // +6 dB and +3 dB make about 2.8x, which leaves nearly as much again for the bump and
    // overshoot. For the huge input the bound is 8e30, still well inside float range.
    EXPECT_LT (cskl::test::peak (out.left.data(), n), 8.0f * c.amplitude);
    EXPECT_LT (cskl::test::peak (out.right.data(), n), 8.0f * c.amplitude);
}

std::vector<Extreme> extremeCases()
{
    const std::pair<DeckPath, std::string> paths[] { { DeckPath::mono, "Mono" },
                                                     { DeckPath::monoToStereo, "MonoToStereo" },
                                                     { DeckPath::stereo, "Stereo" } };
    // Squaring a huge sample overflows float (1e60 against about 3.4e38), and squaring a tiny one
    // underflows to zero.
    const std::pair<float, std::string> levels[] { { 1.0f, "FullScale" }, { 1.0e30f, "Huge" }, { 1.0e-30f, "Tiny" } };
    const std::string names[] { "AllAtMaximum", "AllAtMinimum", "FarAboveRange", "FarBelowRange", "Busy" };

    std::vector<Extreme> cases;
    for (const auto& [path, pathName] : paths)
        for (const auto& [amplitude, levelName] : levels)
        {
            // The count must equal the sizes of names[] and extremes(). With the jumping case that
            // gives 3 x 3 x 6 = 54 cases.
            for (int i = 0; i < 5; ++i)
                cases.push_back ({ pathName + names[i] + levelName, path, amplitude, i });
            cases.push_back ({ pathName + "JumpingBetweenExtremes" + levelName, path, amplitude, -1 });
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P (TapeDeck, ExtremeSettings, ::testing::ValuesIn (extremeCases()),
                          [] (const auto& info) { return info.param.name; });

TEST (TapeDeckRobustness, ProcessAllocatesNothing)
{
    auto deck = preparedDeck (busy(), 5);
    const int n = 4096;
    const auto inL = cskl::test::noise (n, 1);
    const auto inR = cskl::test::noise (n, 2);
    std::vector<float> outL (static_cast<size_t> (n)), outR (static_cast<size_t> (n));
    // Fetched before the guard exists, so building the table is not counted.
    const auto& settings = extremes();

    cskl::test::AllocationGuard guard;
    // Eight rounds over five entries wrap around: rounds 5 to 7 reuse entries 0 to 2, which also
    // covers the step from the last entry back to the first.
    for (int round = 0; round < 8; ++round)
    {
        // Every per-block change the owner can make: corners, drive, shape, level, pan.
        deck->settings = settings[static_cast<size_t> (round) % settings.size()];
        deck->updateFilters();
        deck->process (inL.data(), inR.data(), outL.data(), outR.data(), n);
        deck->process (inL.data(), nullptr, outL.data(), outR.data(), 257);
        deck->process (inL.data(), nullptr, outL.data(), nullptr, 33);
        // An empty block must be accepted without allocating too.
        deck->process (inL.data(), inR.data(), outL.data(), outR.data(), 0);
    }
    // Still under the guard, so reset is held to the same rule as process.
    deck->reset();
    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.deallocations(), 0);
}

TEST (TapeDeckRobustness, AnUnpreparedDeckRendersNothing)
{
    TapeDeck deck;
    const auto in = cskl::test::noise (64, 1);
    std::vector<float> outL (64, 0.0f), outR (64, 0.0f);
    // The input is noise, so any signal passed through would show up against the zeroed outputs.
    deck.process (in.data(), in.data(), outL.data(), outR.data(), 64);
    EXPECT_EQ (cskl::test::peak (outL.data(), 64), 0.0f);
    EXPECT_EQ (cskl::test::peak (outR.data(), 64), 0.0f);
    EXPECT_EQ (deck.currentDelayMs, 0.0f);
    EXPECT_EQ (deck.tapeSpeed, 1.0f);
}

} // namespace
} // namespace bvx::test
