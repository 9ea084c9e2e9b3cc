// The chunk steps' clock: 1024 / (factor · 0.010000001) Hz with factor 10^m for m >= 0 and 2^m
// below, worked out without the library's powf and exp2f. The line's timing adds up every clock,
// so it must round as the library does: equal nearly always, never more than one unit in the
// last place of the factor away.

#include "sollweir/engine/ChunkRuns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
std::int32_t bitsOf(float v)
{
    std::int32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
} // namespace

TEST(SollweirChunkRuns, TheClockFollowsTheLibrarysPowersOfTenAndTwo)
{
    constexpr int n = slw::runs::maxChunk;
    constexpr int steps = 1 << 16;
    const float lineRate = 48000.0f;
    int differing = 0, farther = 0;
    for (int block = 0; block < steps; block += n)
    {
        float tides[n], logCutoff[n], clocks[n], ticks[n], perTick[n], noiseStep[n], gateG[n];
        for (int j = 0; j < n; ++j)
        {
            // -1..1 with an odd step, so the tides fall between the round values.
            tides[j] = -1.0f + 2.0f * static_cast<float>(block + j) / static_cast<float>(steps - 1) * 0.99991f;
            logCutoff[j] = 7.0f;
        }
        tides[0] = block == 0 ? 0.0f : tides[0];
        slw::runs::controls(tides, logCutoff, lineRate, 48000.0f, 48000.0f, clocks, ticks, perTick, noiseStep, gateG, n);
        for (int j = 0; j < n; ++j)
        {
            const float m = tides[j];
            const float factor = m >= 0.0f ? std::pow(10.0f, m) : std::pow(2.0f, m);
            auto clockOf = [](float f) { return 1024.0f / (f * 0.010000001f); };
            const bool same = bitsOf(clocks[j]) == bitsOf(clockOf(factor));
            const bool oneUnitAway = bitsOf(clocks[j]) == bitsOf(clockOf(std::nextafter(factor, 0.0f)))
                                     || bitsOf(clocks[j]) == bitsOf(clockOf(std::nextafter(factor, 100.0f)));
            differing += same ? 0 : 1;
            farther += same || oneUnitAway ? 0 : 1;
            EXPECT_EQ(ticks[j], clocks[j] / lineRate);
            EXPECT_EQ(perTick[j], 1.0f / ticks[j]);
        }
    }
    EXPECT_EQ(farther, 0);
    EXPECT_LT(differing, steps / 1000) << differing << " of " << steps << " clocks differ by one unit";
}

TEST(SollweirChunkRuns, TheRestingTideGivesTheRestClockExactly)
{
    constexpr int n = 4;
    float tides[n] = { 0.0f, 0.0f, -0.0f, 0.0f }, logCutoff[n] = { 6.0f, 6.0f, 6.0f, 6.0f };
    float clocks[n], ticks[n], perTick[n], noiseStep[n], gateG[n];
    slw::runs::controls(tides, logCutoff, 44100.0f, 44100.0f, 44100.0f, clocks, ticks, perTick, noiseStep, gateG, n);
    for (int j = 0; j < n; ++j)
        EXPECT_EQ(clocks[j], 1024.0f / 0.010000001f);
}
