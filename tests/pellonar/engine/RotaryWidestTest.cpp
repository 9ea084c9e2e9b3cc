// The rotary speaker's sixteen-lane (AVX-512) builds of the microphone paths and the room against
// the eight-lane builds: all must give the same samples.
#include "pellonar/engine/Room.h"
#include "pellonar/engine/Rotary.h"
#include "pellonar/engine/WideLanes.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{

struct Stereo
{
    std::vector<float> left, right;
};

// Blocks of 32 (two groups of sixteen) or of 1..32 samples (groups of eight left over, and
// chunks that end inside a group), settings changed halfway.
Stereo render(double rate, const tvq::Settings& first, const tvq::Settings& later, bool randomBlocks)
{
    tvq::Rotary rotary;
    rotary.prepare(rate);
    rotary.setSettings(first);
    rotary.reset();
    const int n = static_cast<int>(1.5 * rate);
    const std::vector<float> inLeft = cskl::test::noise(n, 41u, 0.6f), inRight = cskl::test::noise(n, 42u, 0.6f);
    Stereo out{std::vector<float>(static_cast<std::size_t>(n)), std::vector<float>(static_cast<std::size_t>(n))};
    std::mt19937 random(9u);
    for (int start = 0; start < n;)
    {
        const int count = std::min(randomBlocks ? 1 + static_cast<int>(random() % 32) : 32, n - start);
        rotary.setSettings(start < n / 2 ? first : later);
        const auto at = static_cast<std::size_t>(start);
        rotary.process(inLeft.data() + at, inRight.data() + at, out.left.data() + at, out.right.data() + at, count);
        start += count;
    }
    return out;
}

void expectSame(const Stereo& a, const Stereo& b)
{
    ASSERT_GT(cskl::test::rms(a.left.data(), static_cast<int>(a.left.size())), 0.01);
    for (std::size_t i = 0; i < a.left.size(); ++i)
    {
        ASSERT_EQ(a.left[i], b.left[i]) << i;
        ASSERT_EQ(a.right[i], b.right[i]) << i;
    }
}

TEST(Rotary, WidestWideAndNarrowBuildsGiveTheSameSamples)
{
    if (!tvq::widestLanesRun())
        GTEST_SKIP() << "this processor has no AVX-512";
    tvq::Settings first;
    first.speed = 2;
    first.drive = 0.4f;
    first.room = 0.3f;
    first.hornMicAngle = 0.9f;
    first.hornMicCm = 0.0f; // the nearest paths
    tvq::Settings later = first;
    later.speed = 0;
    later.hornMicCm = 40.0f;
    later.drumMicAngle = 0.2f;
    later.hornDirection = -1.0f;
    for (const double rate : {44100.0, 96000.0})
        for (const bool randomBlocks : {false, true})
        {
            const Stereo widest = render(rate, first, later, randomBlocks);
            tvq::widestLanesOff = true;
            const Stereo wide = render(rate, first, later, randomBlocks);
            tvq::widestLanesOff = false;
            tvq::narrowLanesOnly = true;
            const Stereo narrow = render(rate, first, later, randomBlocks);
            tvq::narrowLanesOnly = false;
            expectSame(widest, wide);
            expectSame(widest, narrow);
        }
}

// Passes of 1..32 samples (sixteen lanes, and fewer left over) in the widest build against the
// wide one and against the room one sample at a time.
TEST(Room, WidestBuildGivesTheSameSamplesAsTheWideOneAndSampleBySample)
{
    if (!tvq::widestLanesRun())
        GTEST_SKIP() << "this processor has no AVX-512";
    const double rate = 48000.0;
    const int n = static_cast<int>(1.2 * rate);
    const std::vector<float> input = cskl::test::noise(n, 43u, 0.8f);
    const auto render = [&](bool single) {
        tvq::Room room;
        room.prepare(rate);
        room.setDecay(0.4f);
        room.reset();
        std::vector<float> left(static_cast<std::size_t>(n)), right(static_cast<std::size_t>(n));
        std::mt19937 random(10u);
        for (int start = 0; start < n;)
        {
            const int limit = start < n / 2 ? n / 2 - start : n - start; // the decay changes at n/2
            const int count = single ? 1 : std::min(1 + static_cast<int>(random() % 32), limit);
            if (start >= n / 2)
                room.setDecay(0.25f);
            const auto at = static_cast<std::size_t>(start);
            room.process(input.data() + at, left.data() + at, right.data() + at, count);
            start += count;
        }
        left.insert(left.end(), right.begin(), right.end());
        return left;
    };
    const std::vector<float> one = render(true);
    const std::vector<float> widest = render(false);
    tvq::widestLanesOff = true;
    const std::vector<float> wide = render(false);
    tvq::widestLanesOff = false;
    ASSERT_GT(cskl::test::rms(one.data(), n), 0.01);
    for (std::size_t i = 0; i < one.size(); ++i)
    {
        ASSERT_EQ(widest[i], one[i]) << i;
        ASSERT_EQ(wide[i], one[i]) << i;
    }
}

} // namespace
