// The rotary speaker's eight-lane kernels: the line read against the ring read it replaces, the
// drum's directivity line against its table, and the narrow (any processor) and wide (AVX2) builds
// against each other, which must give the same samples.
#include "DopplerRingCheck.h"

#include "pellonar/engine/CatmullRom.h"
#include "pellonar/engine/DirectivityTable.h"
#include "pellonar/engine/DopplerLine.h"
#include "pellonar/engine/Room.h"
#include "pellonar/engine/Rotary.h"
#include "pellonar/engine/WideLanes.h"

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
    tvqtest::checkRingReads<tvq::kWide>(
        [](const tvq::DopplerLine& line, int writeAfterFirst, const float* delays, float* out) {
            line.readEight(writeAfterFirst, delays, out);
        },
        600, 3u);
}

TEST(DopplerLine, EightSampleReadsAreExactlyTheRingRead)
{
    checkEightSampleReads(); // the build for this processor
    tvq::narrowLanesOnly = true;
    checkEightSampleReads();
    tvq::narrowLanesOnly = false;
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
        const std::vector<float> passes = render(false);
        tvq::widestLanesOff = true;
        const std::vector<float> widePasses = render(false);
        tvq::widestLanesOff = false;
        tvq::narrowLanesOnly = true;
        const std::vector<float> narrowPasses = render(false);
        tvq::narrowLanesOnly = false;
        ASSERT_GT(cskl::test::rms(one.data(), n), 0.01);
        for (std::size_t i = 0; i < one.size(); ++i)
        {
            ASSERT_EQ(passes[i], one[i]) << rate << " " << i;
            ASSERT_EQ(widePasses[i], one[i]) << rate << " " << i;
            ASSERT_EQ(narrowPasses[i], one[i]) << rate << " " << i;
        }
    }
}

#if TVQ_WIDE_LANES
// Sixteen consecutive reads of the AVX-512 build.
__attribute__((target("arch=x86-64-v4"))) void readSixteen(const tvq::DopplerLine& line, int writeAfterFirst,
                                                           const float* delays, float* out)
{
    tvq::widest::store(out, tvq::widest::readLine(line.view(), writeAfterFirst, tvq::widest::load(delays)));
}

TEST(DopplerLine, SixteenSampleReadsAreExactlyTheRingRead)
{
    if (!tvq::widestLanesRun())
        GTEST_SKIP() << "this processor has no AVX-512";
    tvqtest::checkRingReads<16>(readSixteen, 800, 4u);
}
#endif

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

// The build the processor picks (sixteen lanes with AVX-512, else eight), the eight-lane one and
// the four-lane one give the same samples, with settings that change halfway.
TEST(Rotary, EveryBuildGivesTheSameSamples)
{
    if (!tvq::wideLanesRun())
        GTEST_SKIP() << "this processor runs only the narrow build";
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
            tvq::widestLanesOff = true;
            const Stereo wide = render(c.rate, c.first, c.later, randomBlocks);
            tvq::widestLanesOff = false;
            tvq::narrowLanesOnly = true;
            const Stereo narrow = render(c.rate, c.first, c.later, randomBlocks);
            tvq::narrowLanesOnly = false;
            expectSame(picked, wide, "eight lanes");
            expectSame(picked, narrow, "four lanes");
        }
}

} // namespace
