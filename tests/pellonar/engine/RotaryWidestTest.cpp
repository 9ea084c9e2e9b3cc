// The rotary speaker's sixteen-lane (AVX-512) builds of the microphone paths and the room against
// the eight-lane builds: all must give the same samples.
#include "pellonar/engine/CatmullRom.h"
#include "pellonar/engine/DopplerLine.h"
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

#if TVQ_WIDE_LANES
// Sixteen consecutive reads of the AVX-512 build.
__attribute__((target("arch=x86-64-v4"))) void readSixteen(const tvq::DopplerLine& line, int writeAfterFirst,
                                                           const float* delays, float* out)
{
    tvq::widest::store(out, tvq::widest::readLine(line.view(), writeAfterFirst, tvq::widest::load(delays)));
}

// As the eight-sample reads are checked in RotaryLanesTest: a ring of the nominal length, written
// one sample at a time and read right after each write, against sixteen-sample reads of a line
// that takes 32 samples at a time. Delays drift slowly (one or two whole samples within sixteen),
// jump about, fall under 3 samples, sit on whole samples and alternate across one.
TEST(DopplerLine, SixteenSampleReadsAreExactlyTheRingRead)
{
    if (!tvq::widestLanesRun())
        GTEST_SKIP() << "this processor has no AVX-512";
    constexpr int kNominal = 256;
    constexpr int kBlock = 32;
    tvq::DopplerLine line;
    line.allocate(kNominal, kBlock);
    std::vector<float> ring(kNominal, 0.0f);
    int ringWrite = 0;

    std::mt19937 random(4u);
    std::uniform_real_distribution<float> anywhere(1.0f, static_cast<float>(kNominal) - 4.0f);
    const std::vector<float> input = cskl::test::noise(kBlock * 800, 6u);
    float drift = 40.0f;
    for (int block = 0; block < 800; ++block)
    {
        const float* x = input.data() + block * kBlock;
        std::vector<float> delays(kBlock), expected(kBlock);
        const int kind = block % 6;
        for (int n = 0; n < kBlock; ++n)
        {
            drift += kind == 5 ? -0.07f : 0.021f;
            if (drift > 200.0f || drift < 4.5f)
                drift = drift > 200.0f ? 5.0f : 190.0f;
            const float jump = n % 8 == 3 ? drift + 1.0f : drift - 1.0f;
            delays[static_cast<std::size_t>(n)] =
                kind == 0 || kind == 5
                    ? drift
                    : (kind == 1 ? anywhere(random)
                                 : (kind == 2 ? 1.0f + 2.5f * (n % 5) / 4.0f : (kind == 3 ? std::floor(drift) : jump)));
            ring[static_cast<std::size_t>(ringWrite)] = x[n];
            ringWrite = (ringWrite + 1) % kNominal;
            expected[static_cast<std::size_t>(n)] =
                pln::readCatmullRom(ring.data(), kNominal - 1, ringWrite, delays[static_cast<std::size_t>(n)]);
        }
        const int write = line.writeIndex();
        line.push(x, kBlock);
        for (int n = 0; n < kBlock; n += 16)
        {
            float got[16];
            readSixteen(line, write + n + 1, delays.data() + n, got);
            for (int k = 0; k < 16; ++k)
                ASSERT_EQ(got[k], expected[static_cast<std::size_t>(n + k)])
                    << block << " " << n + k << " delay " << delays[static_cast<std::size_t>(n + k)];
        }
    }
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
