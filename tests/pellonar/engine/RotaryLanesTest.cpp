// The rotary speaker's eight-lane kernels: the line read against the ring read it replaces, the
// drum's directivity line against its table, and the narrow (any processor) and wide (AVX2) builds
// against each other, which must give the same samples.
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

// A ring of the nominal length, written one sample at a time and read right after each write,
// against eight-sample reads of a line that takes 32 samples at a time. Delays drift slowly (the
// plain loads), jump about (lanes that round up differently), fall under 3 samples (slots the
// block's own pushes have refilled) and the ring wraps many times.
void checkEightSampleReads()
{
    constexpr int kNominal = 256;
    constexpr int kBlock = 32;
    tvq::DopplerLine line;
    line.allocate(kNominal, kBlock);
    std::vector<float> ring(kNominal, 0.0f);
    int ringWrite = 0;

    std::mt19937 random(3u);
    std::uniform_real_distribution<float> anywhere(1.0f, static_cast<float>(kNominal) - 4.0f);
    const std::vector<float> input = cskl::test::noise(kBlock * 600, 5u);
    float drift = 40.0f;
    for (int block = 0; block < 600; ++block)
    {
        const float* x = input.data() + block * kBlock;
        std::vector<float> delays(kBlock), expected(kBlock);
        for (int n = 0; n < kBlock; ++n)
        {
            const int kind = block % 5;
            drift += 0.021f;
            if (drift > 200.0f)
                drift = 5.0f;
            const float jump = n % 8 == 3 ? drift + 1.0f : drift - 1.0f;
            delays[static_cast<std::size_t>(n)] =
                kind == 0 ? drift
                          : (kind == 1 ? anywhere(random)
                                       : (kind == 2 ? 1.0f + 2.5f * (n % 5) / 4.0f : (kind == 3 ? std::floor(drift) : jump)));
            ring[static_cast<std::size_t>(ringWrite)] = x[n];
            ringWrite = (ringWrite + 1) % kNominal;
            expected[static_cast<std::size_t>(n)] =
                pln::readCatmullRom(ring.data(), kNominal - 1, ringWrite, delays[static_cast<std::size_t>(n)]);
        }
        const int write = line.writeIndex();
        line.push(x, kBlock);
        for (int n = 0; n < kBlock; n += tvq::kWide)
        {
            float got[tvq::kWide];
            line.readEight(write + n + 1, delays.data() + n, got);
            for (int k = 0; k < tvq::kWide; ++k)
                ASSERT_EQ(got[k], expected[static_cast<std::size_t>(n + k)])
                    << block << " " << n + k << " delay " << delays[static_cast<std::size_t>(n + k)];
        }
    }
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

// The room takes a pass of up to 32 samples stage by stage: passes of any length, in either
// build, give exactly what it gives one sample at a time.
TEST(Room, PassesOfAnyLengthAndBothBuildsGiveTheSameSamples)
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
        tvq::narrowLanesOnly = true;
        const std::vector<float> narrowPasses = render(false);
        tvq::narrowLanesOnly = false;
        ASSERT_GT(cskl::test::rms(one.data(), n), 0.01);
        for (std::size_t i = 0; i < one.size(); ++i)
        {
            ASSERT_EQ(passes[i], one[i]) << rate << " " << i;
            ASSERT_EQ(narrowPasses[i], one[i]) << rate << " " << i;
        }
    }
}

struct Stereo
{
    std::vector<float> left, right;
};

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

TEST(Rotary, NarrowAndWideBuildsGiveTheSameSamples)
{
    if (!tvq::wideLanesRun())
        GTEST_SKIP() << "this processor runs only the narrow build";
    tvq::Settings first;
    first.speed = 2;
    first.drive = 0.6f;
    first.room = 0.4f;
    first.hornMicAngle = 0.8f;
    tvq::Settings later = first;
    later.speed = 0;
    later.hornMicCm = 5.0f;
    later.drumMicAngle = 0.7f;
    later.drumDirection = 1.0f;
    for (const bool randomBlocks : {false, true})
    {
        const Stereo wide = render(48000.0, first, later, randomBlocks);
        tvq::narrowLanesOnly = true;
        const Stereo narrow = render(48000.0, first, later, randomBlocks);
        tvq::narrowLanesOnly = false;
        ASSERT_GT(cskl::test::rms(wide.left.data(), static_cast<int>(wide.left.size())), 0.01);
        for (std::size_t i = 0; i < wide.left.size(); ++i)
        {
            ASSERT_EQ(wide.left[i], narrow.left[i]) << i;
            ASSERT_EQ(wide.right[i], narrow.right[i]) << i;
        }
    }
}

} // namespace
