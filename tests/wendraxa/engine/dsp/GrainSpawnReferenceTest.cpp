// The fog's grain spawner against a plain model of its rules: from the same seed, every grain
// must be born on the same sample, in the same slot, at the same place of the memory, with the
// same length, amount and pan, over a table of fog settings and two rates. The memory fills as
// the fog runs, so the first grains wait until enough is held.
#include "wendraxa/engine/dsp/GrainCloud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace
{
using wnd::dsp::GrainCloud;
using wnd::dsp::Memory;

// The dice: a xorshift step, and a uniform number from the top 24 bits of a scrambled state.
uint64_t xorshift (uint64_t x)
{
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return x;
}

double uniform (uint64_t x)
{
    return (double) ((x * 0x2545F4914F6CDD1Dull) >> 40) * (1.0 / 16777216.0);
}

struct Birth
{
    int64_t at;
    int slot;
    int64_t start;
    int length;
    double amount, gainL, gainR;
};

// The spawner's rules, sample by sample.
struct ModelCloud
{
    ModelCloud (double rate, uint64_t seed, float fog, bool halo) : sampleRate (rate)
    {
        rng = xorshift (0x2545F4914F6CDD1Dull + (seed ^ 0xF06F06ull) * 0x9E3779B97F4A7C15ull);
        density = std::clamp (fog / 100.0, 0.0, 1.0);
        size = std::clamp (halo ? fog / 100.0 + 1.0 : 1.0, 1.0, 3.0);
    }

    double next()
    {
        rng = xorshift (rng);
        return uniform (rng);
    }

    // One sample at memory position p holding `held` frames; returns a birth when one happens.
    std::optional<Birth> step (int64_t p, int64_t held)
    {
        std::optional<Birth> birth;

        if (density > 0.0 && countdown-- <= 1)
        {
            const double rate = density * 37.0 + 3.0;
            const double u1 = next(), u2 = next();
            const double seconds = (0.06 + 0.24 * density * (0.6 + 0.8 * u1)) * size;
            countdown = std::llround (sampleRate / rate * (1.2 * u2 + 0.4));
            const int length = (int) (sampleRate * seconds);

            int freeSlot = -1;
            for (int k = 0; k < GrainCloud::kGrains && freeSlot < 0; ++k)
                if (remaining[(size_t) k] == 0)
                    freeSlot = k;

            if (held >= length + (int64_t) (0.05 * sampleRate) && freeSlot >= 0)
            {
                const double u3 = next(), u4 = next();
                const double v = u3 * u3;
                const double angle = u4 * 3.14159265358979323846 / 2.0;
                birth = Birth { p, freeSlot, p - length - (int64_t) ((double) (held - length) * v), length,
                                0.9 * std::pow (1.0 - v, 1.5) / std::sqrt (rate * seconds + 1.0), std::cos (angle), std::sin (angle) };
                remaining[(size_t) freeSlot] = length;
            }
        }

        for (auto& r : remaining)
            if (r > 0)
                --r;

        return birth;
    }

    double sampleRate, density, size;
    uint64_t rng;
    int64_t countdown = 0;
    std::array<int, GrainCloud::kGrains> remaining {};
};
} // namespace

TEST (GrainSpawnReference, EveryGrainIsBornWhereTheRulesSay)
{
    const struct
    {
        double rate;
        float fog;
        bool halo;
        uint64_t seed;
    } settings[] = { { 48000.0, 100.0f, false, 1 }, { 48000.0, 10.0f, false, 7 }, { 48000.0, 45.0f, true, 99 },
                     { 96000.0, 70.0f, false, 3 }, { 96000.0, 100.0f, true, 12 } };

    for (const auto& s : settings)
    {
        SCOPED_TRACE ("rate " + std::to_string (s.rate) + ", fog " + std::to_string (s.fog) + (s.halo ? ", halo" : ""));
        Memory memory;
        memory.prepare (s.rate, 30.0);
        GrainCloud cloud;
        cloud.prepare (s.rate, s.seed);
        cloud.setBlock (s.fog, s.halo);
        ModelCloud model (s.rate, s.seed, s.fog, s.halo);

        uint32_t x = 1;
        int births = 0;
        for (int i = 0; i < (int) (2.0 * s.rate); ++i)
        {
            const int64_t p = memory.writePosition.load();
            const auto before = cloud.grains;
            const auto expected = model.step (p, memory.held (p));
            float l, r;
            cloud.process (memory, p, l, r);

            std::optional<Birth> actual;
            for (int k = 0; k < GrainCloud::kGrains; ++k)
            {
                const auto& g = cloud.grains[(size_t) k];
                if (g.active && ! before[(size_t) k].active)
                    actual = Birth { p, k, g.start, g.length, g.amount, g.gainL, g.gainR };
            }

            ASSERT_EQ (actual.has_value(), expected.has_value()) << "at sample " << i;
            if (expected)
            {
                ++births;
                EXPECT_EQ (actual->slot, expected->slot) << "at sample " << i;
                EXPECT_EQ (actual->start, expected->start) << "at sample " << i;
                EXPECT_EQ (actual->length, expected->length) << "at sample " << i;
                EXPECT_NEAR (actual->amount, expected->amount, 1e-6 * expected->amount + 1e-9) << "at sample " << i;
                EXPECT_NEAR (actual->gainL, expected->gainL, 1e-6) << "at sample " << i;
                EXPECT_NEAR (actual->gainR, expected->gainR, 1e-6) << "at sample " << i;
                if (HasFailure())
                    return;
            }

            x = x * 1664525u + 1013904223u;
            const float n = (float) (int32_t) x / 2147483648.0f * 0.5f;
            memory.write (n, -n);
        }

        // A few seconds give many grains (40 a second at full fog, 6.7 at a tenth).
        EXPECT_GT (births, (int) (1.0 * (s.fog / 100.0f * 37.0f + 3.0f)));
    }
}
