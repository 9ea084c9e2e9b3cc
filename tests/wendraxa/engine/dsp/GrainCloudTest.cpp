/*
 * Checks a cloud of overlapping grains, short stretches of a memory played under a fading window,
 * for spawn rate, grain length, repeatability, output, levels and published views. The tests
 * prepare a cloud with a sample rate and a seed, set fog and halo through setBlock, then call
 * process once per sample and examine the output or the cloud's own grain slots. Several share one
 * noise recording that is built once and only read afterwards; the checks on ring wrap and on too
 * little memory write their own.
 */
#include "wendraxa/engine/dsp/GrainCloud.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace wnd::dsp;

// A memory full of ten seconds of noise.
struct NoisyMemory
{
    NoisyMemory()
    {
        // Room for 30 s while only 10 s are written, so no frame is forgotten and the whole
        // recording stays readable.
        memory.prepare(48000.0, 30.0);
        uint32_t x = 12345;
        for (int i = 0; i < 480000; ++i)
        {
            x = x * 1664525u + 1013904223u;
            // The signed cast maps the 32-bit state to [-1, 1), and the half brings the noise to
            // [-0.5, 0.5). The fixed start value makes the recording the same in each run.
            const float v = static_cast<float>(static_cast<int32_t>(x)) / 2147483648.0f * 0.5f;
            memory.write(v, -v);
        }
    }
    Memory memory;
};

const Memory& noisyMemory()
{
    // Built on the first call and kept for the later tests, which get it as const because a write
    // would move the position they all read from.
    static NoisyMemory shared;
    return shared.memory;
}

struct FogStatistics
{
    int grains = 0;
    int mostAtOnce = 0;
    // Larger than any grain length expected here, so the first grain counted replaces it.
    int shortest = 1 << 30;
    int longest = 0;
    double seconds = 0.0;
    double rate() const { return grains / seconds; }
};

FogStatistics measure(float fog, bool halo, int frames, uint64_t seed = 7)
{
    const Memory& memory = noisyMemory();
    const int64_t now = memory.writePosition.load();
    GrainCloud cloud;
    cloud.prepare(48000.0, seed);
    cloud.setBlock(fog, halo);
    FogStatistics stats;
    for (int i = 0; i < frames; ++i)
    {
        float l, r;
        // Time stands still for the memory, so every grain reads from the same ten seconds.
        cloud.process(memory, now, l, r);
        int active = 0;
        for (const auto& g : cloud.grains)
        {
            // An idle slot whose last grain played to its end passes this check too, but adds
            // nothing to the active count.
            if (!g.active && g.position != g.length)
                continue;
            active += g.active ? 1 : 0;
            // process has already moved a new grain on by one sample when it returns, so position
            // 1 is seen after exactly one call and each grain is counted once.
            if (g.position == 1) // spawned in this sample
            {
                ++stats.grains;
                stats.shortest = std::min(stats.shortest, g.length);
                stats.longest = std::max(stats.longest, g.length);
            }
        }
        stats.mostAtOnce = std::max(stats.mostAtOnce, active);
    }
    stats.seconds = frames / 48000.0;
    return stats;
}

TEST(Fog, GrainRateAndLengthFollowTheFogAmount)
{
    struct Case
    {
        float fog;
        bool halo;
        double rate;       // spawn attempts per second
        double shortest;   // seconds
        double longest;
    };
    // Rate is 37 * fog / 100 + 3, so fog 10 gives 6.7. Length is 0.06 s plus 0.24 s * fog / 100 *
    // (0.6 to 1.4): 0.204 to 0.396 s at full fog. Halo stretches that by 1 + fog / 100, which
    // doubles it at fog 100 and adds a tenth at fog 10.
    const Case cases[] = {
        {100.0f, false, 40.0, 0.204, 0.396},
        {100.0f, true, 40.0, 0.408, 0.792},
        {10.0f, false, 6.7, 0.0744, 0.0936},
        {10.0f, true, 6.7, 0.0818, 0.1030},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fog " << c.fog << (c.halo ? " with halo" : ""));
        // Two minutes give about 800 grains even at 6.7 a second, enough for the random lengths to
        // come within 5% of both ends of their range.
        const auto stats = measure(c.fog, c.halo, 48000 * 120);
        EXPECT_LE(stats.mostAtOnce, GrainCloud::kGrains);
        // All 24 busy skips a spawn, so long grains come a little less often than asked.
        EXPECT_LE(stats.rate(), c.rate * 1.05);
        // Full fog with halo asks for 40 grains a second of 0.6 s on average, 24 at once, which is
        // as many as there are slots. Many spawns are skipped there, hence the far looser lower
        // bound.
        EXPECT_GE(stats.rate(), c.rate * (c.halo && c.fog > 50.0f ? 0.5 : 0.93));
        // Lengths are whole samples, so one sample of slack on each side absorbs the rounding of
        // the limits.
        EXPECT_GE(stats.shortest, static_cast<int>(c.shortest * 48000.0) - 1);
        EXPECT_LE(stats.longest, static_cast<int>(c.longest * 48000.0) + 1);
        EXPECT_LT(stats.shortest, static_cast<int>(c.shortest * 48000.0 * 1.05)); // the range is used
        EXPECT_GT(stats.longest, static_cast<int>(c.longest * 48000.0 * 0.95));
    }
    EXPECT_EQ(measure(100.0f, true, 48000 * 20).mostAtOnce, GrainCloud::kGrains);
}

TEST(Fog, SameSeedSameFog)
{
    const Memory& memory = noisyMemory();
    const int64_t now = memory.writePosition.load();
    auto render = [&](uint64_t seed)
    {
        // A new cloud for each render, so that only the seed can make two outputs differ.
        GrainCloud cloud;
        cloud.prepare(48000.0, seed);
        cloud.setBlock(60.0f, false);
        // One second of interleaved stereo: left on even indices, right on odd ones.
        std::vector<float> out(48000 * 2);
        for (size_t i = 0; i < out.size(); i += 2)
            cloud.process(memory, now, out[i], out[i + 1]);
        return out;
    };
    const auto a = render(42);
    EXPECT_EQ(a, render(42));
    EXPECT_NE(a, render(43));
    float peak = 0.0f;
    for (float v : a)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.01f);
    EXPECT_LT(peak, 1.0f);
}

// Each grain is its memory stretch under a sine-squared window: the cloud's output against the
// same sum worked out in double precision from the grains' own fields. The memory keeps being
// written as the processor writes it, past the end of its ring, so the grains' reads wrap.
TEST(Fog, GrainsAreSineSquaredWindowsOfTheMemoryAcrossTheRingsEnd)
{
    for (const bool halo : { false, true })
    {
        SCOPED_TRACE(halo ? "with halo" : "without halo");
        Memory memory;
        memory.prepare(48000.0, 30.0);
        uint32_t x = 99;
        auto noise = [&x] {
            x = x * 1664525u + 1013904223u;
            return static_cast<float>(static_cast<int32_t>(x)) / 2147483648.0f * 0.5f;
        };
        const int64_t ring = memory.frames;
        // C++ leaves the order of the two noise() calls open, so either value may land on the
        // left. The check does not depend on it, because the expected sum reads the samples back
        // from the memory.
        while (memory.writePosition.load() < ring - 48000) // the grains cross the end within a second
            memory.write(noise(), noise());

        GrainCloud cloud;
        cloud.prepare(48000.0, 11);
        cloud.setBlock(100.0f, halo);
        double worst = 0.0;
        int wrappedReads = 0;
        for (int i = 0; i < 48000 * 3; ++i)
        {
            const int64_t p = memory.writePosition.load();
            // Copied before process so that a spawn can be told from a running grain, and so that
            // a grain ending in this very sample still counts in the expected sum.
            const auto before = cloud.grains;
            float l, r;
            cloud.process(memory, p, l, r);
            // Starts just above zero to keep the division below defined while no grain sounds.
            double expectL = 0.0, expectR = 0.0, scale = 1.0e-6;
            for (size_t k = 0; k < cloud.grains.size(); ++k)
            {
                const auto& g = cloud.grains[k];
                const bool spawnedNow = ! before[k].active && g.position == 1;
                if (! before[k].active && ! spawnedNow)
                    continue;
                // The position already points at the next sample; the one just played is one back,
                // so a new grain starts at n = 0, where the window is zero.
                const int n = g.position - 1;
                const double window = std::sin(M_PI * n / g.length);
                const double e = window * window * g.amount;
                const int64_t q = g.start + n;
                // The memory reaches back 30 s from a write position near the ring's end, so slots
                // in the first 3 s of the ring can only belong to frames written after the wrap.
                wrappedReads += (q % ring) < 48000 * 3 ? 1 : 0;
                expectL += e * g.gainL * memory.read(0, q, p);
                expectR += e * g.gainR * memory.read(1, q, p);
                scale += e;
            }
            worst = std::max({ worst, std::fabs(l - expectL) / scale, std::fabs(r - expectR) / scale });
            // Written after process, as the cloud reads only frames older than p.
            memory.write(noise(), noise());
        }
        EXPECT_LT(worst, 2.0e-6); // single-precision rounding of the sum
        EXPECT_GT(wrappedReads, 48000);
    }
}

TEST(Fog, NothingWithoutFogOrWithoutEnoughMemory)
{
    GrainCloud cloud;
    cloud.prepare(48000.0, 1);
    // Halo is on to show that it starts no grains by itself when the fog is zero.
    cloud.setBlock(0.0f, true);
    const Memory& memory = noisyMemory();
    for (int i = 0; i < 48000; ++i)
    {
        float l, r;
        cloud.process(memory, memory.writePosition.load(), l, r);
        ASSERT_EQ(l, 0.0f);
        ASSERT_EQ(r, 0.0f);
    }

    Memory young;
    young.prepare(48000.0, 30.0);
    for (int i = 0; i < 4800; ++i) // 100 ms: shorter than any grain plus 50 ms
        young.write(0.5f, 0.5f);
    // Full fog makes the shortest grain 204 ms, so with the 50 ms margin a spawn needs at least
    // 254 ms held, against the 100 ms written.
    cloud.setBlock(100.0f, false);
    for (int i = 0; i < 48000; ++i)
    {
        float l, r;
        cloud.process(young, young.writePosition.load(), l, r);
        ASSERT_EQ(l, 0.0f);
    }
    for (const auto& g : cloud.grains)
        EXPECT_FALSE(g.active);
}

TEST(Fog, LevelsFollowTheFogAmount)
{
    // levelsFor takes the fog as 0 to 1, unlike setBlock, which takes 0 to 100.
    const auto none = GrainCloud::levelsFor(0.0f);
    EXPECT_EQ(none.fogLevel, 0.0f);
    EXPECT_EQ(none.fogSend, 0.0f);
    EXPECT_EQ(none.duckDepth, 0.0f);
    const auto full = GrainCloud::levelsFor(1.0f);
    EXPECT_FLOAT_EQ(full.fogLevel, 1.2f);
    EXPECT_FLOAT_EQ(full.fogSend, 0.25f);
    EXPECT_FLOAT_EQ(full.haloSend, 1.0f);
    EXPECT_FLOAT_EQ(full.duckDepth, 0.65f);
    // Ducking begins above half fog and rises to 0.65 at full: 0.75 is halfway, giving 0.325.
    EXPECT_FLOAT_EQ(GrainCloud::levelsFor(0.75f).duckDepth, 0.325f);
    EXPECT_EQ(GrainCloud::levelsFor(0.5f).duckDepth, 0.0f);
}

TEST(Fog, ViewsShowThePlayingGrainsAndSpawningNeverAllocates)
{
    const Memory& memory = noisyMemory();
    GrainCloud cloud;
    cloud.prepare(48000.0, 3);
    cloud.setBlock(100.0f, false);
    // Placed after the shared memory and the cloud are set up, so their allocations stay out of
    // the count.
    cskl::test::AllocationGuard guard;
    for (int i = 0; i < 24000; ++i)
    {
        float l, r;
        cloud.process(memory, memory.writePosition.load(), l, r);
    }
    cloud.publishViews();
    EXPECT_EQ(guard.allocations(), 0u);
    for (int k = 0; k < GrainCloud::kGrains; ++k)
    {
        const auto& g = cloud.grains[static_cast<size_t>(k)];
        // A view holds the absolute memory position the grain reads next, or -1 for an idle slot.
        EXPECT_EQ(cloud.viewPositions[static_cast<size_t>(k)].load(), g.active ? g.start + g.position : -1);
    }
    // reset has to clear the views itself, as publishViews is not called again before they are
    // read.
    cloud.reset(3);
    for (const auto& view : cloud.viewPositions)
        EXPECT_EQ(view.load(), -1);
}

} // namespace
