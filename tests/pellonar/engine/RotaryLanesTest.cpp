// The rotary speaker's lane kernels: the line read against the ring read it replaces, the
// drum's directivity line against its table, and every build this processor runs (Highway's
// targets: sixteen lanes with AVX-512, eight with AVX2, one in the plain build) against each
// other, which must give the same samples.
#include "DopplerRingCheck.h"
#include "support/HighwayTargets.h"

#include "pellonar/engine/CatmullRom.h"
#include "pellonar/engine/DirectivityTable.h"
#include "pellonar/engine/DopplerLine.h"
#include "pellonar/engine/Room.h"
#include "pellonar/engine/Rotary.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{

// The eight-sample reads of the lanes' builds against the plain ring read.
void checkEightSampleReads()
{
    tvqtest::checkRingReads<8>(
        [](const tvq::DopplerLine& line, int writeAfterFirst, const float* delays, float* out) {
            line.readEight(writeAfterFirst, delays, out);
        },
        600, 3u);
}

TEST(DopplerLine, EightSampleReadsAreExactlyTheRingRead)
{
    for (const auto target : cskl::test::runnableTargets())
    {
        const cskl::test::ScopedTarget choice(target);
        checkEightSampleReads();
    }
}

TEST(DrumDirectivity, IsItsTableReadWithinAFloatStep)
{
    tvq::DirectivityTable table;
    for (int i = 0; i <= tvq::DirectivityTable::kSteps; ++i)
    {
        const double u = static_cast<double>(i) / tvq::DirectivityTable::kSteps;
        table.entries[static_cast<std::size_t>(i)] = i < tvq::DirectivityTable::kSteps ? static_cast<float>(0.4 + 0.6 * u) : 1.0f;
    }
    table.seal();
    float worst = 0.0f;
    for (double c = -1.2; c <= 1.2; c += 1e-5)
    {
        const auto cf = static_cast<float>(c);
        worst = std::max(worst, std::fabs(tvq::DrumDirectivity::at(cf) - table.at(cf)));
    }
    EXPECT_LE(worst, 1.2e-7f); // one float step at 1
    EXPECT_EQ(tvq::DrumDirectivity::at(std::nanf("")), table.at(std::nanf("")));
    EXPECT_EQ(tvq::DrumDirectivity::at(-1.0f), 0.4f);
    EXPECT_EQ(tvq::DrumDirectivity::at(2.0f), 1.0f);
}

// The room takes a pass of up to 32 samples stage by stage: passes of any length, in every build
// (sixteen lanes where the processor has AVX-512, eight, four), give exactly what it gives one
// sample at a time.
TEST(Room, PassesOfAnyLengthAndEveryBuildGiveTheSameSamples)
{
    for (const double rate : {44100.0, 48000.0})
    {
        const int n = static_cast<int>(1.5 * rate);
        const std::vector<float> input = cskl::test::noise(n, 31u, 0.8f);
        const auto render = [&](bool single) {
            tvq::Room room;
            room.prepare(rate);
            room.setDecay(0.42f);
            room.reset();
            std::vector<float> left(static_cast<std::size_t>(n)), right(static_cast<std::size_t>(n));
            std::mt19937 random(6u);
            for (int start = 0; start < n;)
            {
                const int limit = start < n / 2 ? n / 2 - start : n - start; // the decay changes at n/2
                const int count = single ? 1 : std::min(1 + static_cast<int>(random() % 40), limit);
                if (start >= n / 2)
                    room.setDecay(0.22f);
                const auto at = static_cast<std::size_t>(start);
                room.process(input.data() + at, left.data() + at, right.data() + at, count);
                start += count;
            }
            left.insert(left.end(), right.begin(), right.end());
            return left;
        };
        const std::vector<float> one = render(true);
        ASSERT_GT(cskl::test::rms(one.data(), n), 0.01);
        for (const auto target : cskl::test::runnableTargets())
        {
            const cskl::test::ScopedTarget choice(target);
            const std::vector<float> passes = render(false);
            for (std::size_t i = 0; i < one.size(); ++i)
                ASSERT_EQ(passes[i], one[i]) << rate << " " << i << " " << hwy::TargetName(target);
        }
    }
}

// Sixteen consecutive reads, as many at a time as the build has lanes (sixteen with AVX-512).
TEST(DopplerLine, SixteenSampleReadsAreExactlyTheRingRead)
{
    for (const auto target : cskl::test::runnableTargets())
    {
        const cskl::test::ScopedTarget choice(target);
        tvqtest::checkRingReads<16>(
            [](const tvq::DopplerLine& line, int writeAfterFirst, const float* delays, float* out) {
                line.readSixteen(writeAfterFirst, delays, out);
            },
            800, 4u);
    }
}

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
    const std::vector<float> inLeft = cskl::test::noise(n, 21u, 0.6f), inRight = cskl::test::noise(n, 22u, 0.6f);
    Stereo out{std::vector<float>(static_cast<std::size_t>(n)), std::vector<float>(static_cast<std::size_t>(n))};
    std::mt19937 random(8u);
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

void expectSame(const Stereo& a, const Stereo& b, const char* build)
{
    ASSERT_GT(cskl::test::rms(a.left.data(), static_cast<int>(a.left.size())), 0.01);
    for (std::size_t i = 0; i < a.left.size(); ++i)
    {
        ASSERT_EQ(a.left[i], b.left[i]) << build << " " << i;
        ASSERT_EQ(a.right[i], b.right[i]) << build << " " << i;
    }
}

// Every build this processor runs (sixteen lanes with AVX-512, eight with AVX2, one lane in the plain
// build) gives the same samples, with settings that change halfway.
TEST(Rotary, EveryBuildGivesTheSameSamples)
{
    struct Case
    {
        double rate;
        tvq::Settings first, later;
    };
    tvq::Settings fast;
    fast.speed = 2;
    fast.drive = 0.6f;
    fast.room = 0.4f;
    fast.hornMicAngle = 0.8f;
    tvq::Settings slow = fast;
    slow.speed = 0;
    slow.hornMicCm = 5.0f;
    slow.drumMicAngle = 0.7f;
    slow.drumDirection = 1.0f;
    tvq::Settings nearest; // the nearest paths
    nearest.speed = 2;
    nearest.drive = 0.4f;
    nearest.room = 0.3f;
    nearest.hornMicAngle = 0.9f;
    nearest.hornMicCm = 0.0f;
    tvq::Settings reversed = nearest;
    reversed.speed = 0;
    reversed.hornMicCm = 40.0f;
    reversed.drumMicAngle = 0.2f;
    reversed.hornDirection = -1.0f;
    for (const Case& c : {Case{48000.0, fast, slow}, Case{44100.0, nearest, reversed}, Case{96000.0, nearest, reversed}})
        for (const bool randomBlocks : {false, true})
        {
            const Stereo picked = render(c.rate, c.first, c.later, randomBlocks);
            for (const auto target : cskl::test::runnableTargets())
            {
                const cskl::test::ScopedTarget choice(target);
                expectSame(picked, render(c.rate, c.first, c.later, randomBlocks), hwy::TargetName(target));
            }
        }
}

} // namespace
