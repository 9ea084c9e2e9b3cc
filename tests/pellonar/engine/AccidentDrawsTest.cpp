// What a saved project plays back depends on each accident's draws: whether a second has one, when
// it starts, how long and how loud it is, the tape's reaction, the amount, the module it hits and
// the shares of the others. They are computed here from the seed with the hash written out, and
// the engine must draw exactly these, second for second.
#include "pellonar/engine/Shakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace
{
// hash01(seed, key, i) in 32-bit unsigned arithmetic, in [0, 1).
double hash01(std::uint32_t seed, std::uint32_t key, std::int64_t i)
{
    std::uint32_t x = seed ^ key ^ (static_cast<std::uint32_t>(i) * 0x9E3779B1u);
    x ^= x << 13;
    const std::uint32_t r = (x * (x * x * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return static_cast<double>(r) / 2147483648.0;
}

struct Accident
{
    double envelope = 0.0; // 0: none running
    std::int64_t second = 0;
};

// The loudest accident running at `seconds` among those of the last three whole seconds.
Accident accidentAt(std::uint32_t seed, double chance, double seconds)
{
    Accident loudest;
    const auto whole = static_cast<std::int64_t>(std::floor(seconds));
    for (std::int64_t j = whole - 2; j <= whole; ++j)
    {
        if (!(hash01(seed, 0xACC1u, j) < chance))
            continue;
        const double start = static_cast<double>(j) + hash01(seed, 0xBDD0u, j);
        const double length = 0.5 + 1.3 * hash01(seed, 0x8EE3u, j);
        const double u = (seconds - start) / length;
        if (u <= 0.0 || u >= 1.0)
            continue;
        const double s = std::sin(std::numbers::pi * u);
        const double e = s * s * (0.6 + 0.4 * hash01(seed, 0x9FF2u, j));
        if (e > loudest.envelope)
            loudest = { e, j };
    }
    return loudest;
}

TEST(AccidentDraws, EveryAccidentDrawsFromItsOwnKeys)
{
    constexpr double step = 0.01;
    for (const std::uint32_t seed : { 4242u, 90001u })
    {
        pln::Shakes shakes;
        shakes.reset(false);
        std::int64_t last = -1;
        int accidents = 0;
        int kinds[3] = {};
        for (int n = 0; n < 20000; ++n) // 200 s, "Often" at full kaputt: 0.15 per second
        {
            const double seconds = n * step;
            shakes.advanceClock(step);
            shakes.shake(false, 0.0, 120.0, step, seed);
            shakes.accidents(2, 1.0f, seconds, seed);

            const Accident expected = accidentAt(seed, 0.15, seconds);
            ASSERT_NEAR(shakes.envelope, expected.envelope, 1e-6) << "seed " << seed << " at " << seconds << " s";
            const bool fresh = expected.envelope > 0.0 && expected.second != last;
            ASSERT_EQ(shakes.starts, fresh) << "seed " << seed << " at " << seconds << " s";
            if (!fresh)
                continue;
            last = expected.second;
            ++accidents;
            const std::int64_t j = expected.second;
            const double kind = hash01(seed, 0xD6C1u, j);
            const int tapeKind = kind < 0.5 ? 0 : (kind < 0.75 ? 1 : 2);
            const int module = std::min(7, static_cast<int>(std::floor(8.0 * hash01(seed, 0xD6C3u, j))));
            ++kinds[tapeKind];
            EXPECT_EQ(shakes.eventIndex, j);
            EXPECT_TRUE(shakes.kickWasAccident);
            EXPECT_EQ(shakes.tapeKickKind, tapeKind) << "second " << j;
            EXPECT_NEAR(shakes.kickAmount, 0.5 + 0.8 * hash01(seed, 0xD6C2u, j), 1e-6) << "second " << j; // no heat
            EXPECT_EQ(shakes.kickModule, module) << "second " << j;
            for (int m = 0; m < 8; ++m)
            {
                const double share = m == module ? 1.0 : std::min(1.0, 0.35 + 0.5 * hash01(seed, 0xD6D0u + static_cast<std::uint32_t>(m), j));
                EXPECT_NEAR(shakes.kickShareTarget[m], share, 1e-6) << "second " << j << ", module " << m;
            }
        }
        // Enough accidents that every draw was put to the test, every tape reaction among them.
        EXPECT_GT(accidents, 15) << "seed " << seed;
        EXPECT_GT(kinds[0] * kinds[1] * kinds[2], 0) << "seed " << seed;
    }
}
} // namespace
