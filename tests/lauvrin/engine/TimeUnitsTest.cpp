#include "UnitRig.h"

#include <support/Signals.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using lvtest::Values;

constexpr int kDelay = 5, kStutter = 10, kReverse = 14;

double energy(const std::vector<float>& data, int from, int count)
{
    double sum = 0.0;
    for (int i = from; i < from + count; ++i)
        sum += static_cast<double>(lvtest::at(data, i)) * lvtest::at(data, i);
    return sum;
}

TEST(DelayUnit, NoteLengthsAtTheSongTempoAndTheLimitOfTheBuffer)
{
    struct Case
    {
        int variant;
        double bpm;
        int delay;
    };
    const Case cases[] = {
        { 4, 120.0, 24000 },  // a quarter note
        { 2, 120.0, 8000 },   // an eighth triplet
        { 11, 120.0, 24000 }, // a quarter note in ping-pong
        { 0, 120.0, 6000 },   // a sixteenth
        { 3, 120.0, 18000 },  // a dotted eighth
        { 0, 400.0, 2400 },   // the tempo is taken as 300 bpm at most
        { 6, 30.0, 124800 },  // two beats at 30 bpm ask for 192000: limited to the buffer − 4
    };
    for (const Case& c : cases)
    {
        auto unit = lvtest::prepared(kDelay);
        const int length = c.delay + 100;
        auto left = cskl::test::impulse(length);
        std::vector<float> right(static_cast<std::size_t>(length), 0.0f);
        lvtest::runNormalised(*unit, kDelay, left, right, { 0.5f, 1.0f, 1.0f, 0.0f }, c.variant, lvtest::context(c.bpm));
        EXPECT_EQ(cskl::test::firstNonZero(left.data() + 1, length - 1) + 1, c.delay) << c.variant << " at " << c.bpm;
    }
}

// In ping-pong the input enters on the left and every echo crosses sides: left, right, left.
TEST(DelayUnit, PingPongEchoesAlternateStartingLeftFromEitherInput)
{
    for (const bool fromRight : { false, true })
    {
        auto unit = lvtest::prepared(kDelay);
        const int length = 72200;
        auto pulse = cskl::test::impulse(length);
        std::vector<float> silent(static_cast<std::size_t>(length), 0.0f);
        std::vector<float> left = fromRight ? silent : pulse, right = fromRight ? pulse : silent;
        // a quarter note (24000 samples at 120 bpm), full feedback, bright, full mix
        lvtest::runNormalised(*unit, kDelay, left, right, { 1.0f, 1.0f, 1.0f, 0.0f }, 11, lvtest::context());
        for (int echo = 1; echo <= 3; ++echo)
        {
            const bool onLeft = echo % 2 == 1;
            const double heard = energy(onLeft ? left : right, echo * 24000, 200);
            const double other = energy(onLeft ? right : left, echo * 24000, 200);
            EXPECT_GT(heard, 1e-3) << "echo " << echo << (fromRight ? " from the right" : " from the left");
            EXPECT_LT(other, 1e-12) << "echo " << echo << (fromRight ? " from the right" : " from the left");
        }
    }
}

TEST(DelayUnit, PlainRightSideIsStretchedBySpread)
{
    auto unit = lvtest::prepared(kDelay);
    const int length = 25000;
    auto left = cskl::test::impulse(length);
    auto right = left;
    // an eighth (12000 samples), full spread: the right echo comes 3 % later
    lvtest::runNormalised(*unit, kDelay, left, right, { 0.0f, 1.0f, 1.0f, 1.0f }, 1, lvtest::context());
    EXPECT_EQ(cskl::test::firstNonZero(left.data() + 1, length - 1) + 1, 12000);
    EXPECT_EQ(cskl::test::firstNonZero(right.data() + 1, length - 1) + 1, 12360);
}

// An impulse at t0 is first heard backwards from the second tap, whose window opens half a chunk
// in: at chunk length − 1 − t0. So the first echo tells the chunk length.
int firstReverseEcho(double rate, double bpm, int variant, float spread, int t0, bool rightSide)
{
    auto unit = lvtest::prepared(kReverse, rate);
    const int length = 64000;
    auto left = cskl::test::impulse(length, t0);
    auto right = left;
    lvtest::runNormalised(*unit, kReverse, left, right, { 1.0f, 0.0f, 1.0f, spread }, variant,
                          lvtest::context(bpm, false, 0.0, rate));
    const auto& side = rightSide ? right : left;
    return cskl::test::firstNonZero(side.data() + t0 + 1, length - t0 - 1) + t0 + 1;
}

TEST(ReverseUnit, ChunkLengthsFollowTheBeatWithinTheirLimits)
{
    struct Case
    {
        double rate, bpm;
        int variant;
        float spread;
        bool rightSide;
        int chunk;
    };
    const Case cases[] = {
        { 48000.0, 300.0, 0, 0.0f, false, 4800 },  // half a beat at 300 bpm
        { 48000.0, 300.0, 0, 0.0f, true, 4800 },
        { 48000.0, 120.0, 1, 0.0f, false, 24000 }, // a beat at 120 bpm
        { 48000.0, 300.0, 0, 1.0f, true, 5184 },   // full spread: the right side 8 % longer
        { 48000.0, 30.0, 2, 0.0f, false, 62398 },  // two beats at 30 bpm: limited to half the buffer − 4
        { 2000.0, 300.0, 0, 0.0f, false, 256 },    // 200 samples would be too short: 256
    };
    for (const Case& c : cases)
    {
        const int t0 = 10;
        EXPECT_EQ(firstReverseEcho(c.rate, c.bpm, c.variant, c.spread, t0, c.rightSide), c.chunk - 1 - t0)
            << c.rate << " Hz, " << c.bpm << " bpm, variant " << c.variant << (c.rightSide ? " right" : " left");
    }
}

// Stutter runs, rendered at 8 kHz and 300 bpm with 1/32 slices: 200 samples a slice.
struct StutterRun
{
    std::vector<float> input, left, right;
    static constexpr int slice = 200;

    StutterRun(const Values& physical, int slices, std::uint32_t seed = 9)
    {
        input = cskl::test::noise(slices * slice, seed, 0.5f);
        left = input;
        right = input;
        auto unit = lvtest::prepared(kStutter, 8000.0);
        lvtest::run(*unit, left, right, physical, {}, 0, lvtest::context(300.0, false, 0.0, 8000.0));
    }

    // Whether slice k repeats something: its middle differs from the input.
    bool active(int k) const
    {
        const int mid = k * slice + slice / 2;
        return lvtest::at(left, mid) != lvtest::at(input, mid);
    }
};

TEST(StutterUnit, NoChanceNeverStarts)
{
    const StutterRun run({ 0.0f, 1.0f, 0.85f, 0.5f }, 500);
    EXPECT_EQ(run.left, run.input);
    EXPECT_EQ(run.right, run.input);
}

TEST(StutterUnit, ChanceIsTheShareOfQuietSliceEdgesThatStart)
{
    // No repeats: a stutter lasts its one slice, and the next edge always ends it.
    const StutterRun run({ 0.7f, 1.0f, 0.0f, 0.0f }, 4000);
    int edges = 0, starts = 0;
    for (int k = 1; k + 1 < 4000; ++k)
        if (! run.active(k - 1))
        {
            ++edges;
            starts += run.active(k) ? 1 : 0;
        }
    EXPECT_NEAR(static_cast<double>(starts) / edges, 0.7, 0.03);
}

TEST(StutterUnit, RepeatsAtMostEightTimesAtFullLevelWithoutDecay)
{
    // Repeat chance 0.85 and no decay: a run is the first slice plus up to eight repeats, each
    // replaying the slice before the run at full level.
    const StutterRun run({ 0.7f, 1.0f, 0.85f, 0.0f }, 4000);
    int longest = 0;
    for (int k = 1; k < 4000;)
    {
        if (! run.active(k) || run.active(k - 1))
        {
            ++k;
            continue;
        }
        int length = 0;
        while (k + length < 4000 && run.active(k + length))
        {
            for (const int v : { 60, 100, 139 }) // inside the fades
                ASSERT_NEAR(lvtest::at(run.left, (k + length) * StutterRun::slice + v),
                            lvtest::at(run.input, (k - 1) * StutterRun::slice + v), 1e-6f);
            ++length;
        }
        longest = std::max(longest, length);
        k += length;
    }
    EXPECT_EQ(longest, 9);
}

TEST(StutterUnit, ReverseReplaysTheSliceBackwards)
{
    const StutterRun run({ 0.7f, 1.0f, 0.0f, 1.0f }, 400);
    int checked = 0;
    for (int k = 1; k < 400; ++k)
        if (run.active(k) && ! run.active(k - 1))
        {
            for (const int v : { 60, 100, 139 })
                EXPECT_NEAR(lvtest::at(run.left, k * StutterRun::slice + v), lvtest::at(run.input, k * StutterRun::slice - 1 - v), 1e-6f);
            ++checked;
        }
    EXPECT_GT(checked, 50);
}

// While the host is stopped the unit keeps its own clock; when playback starts the clock jumps to
// the song, and a jump into another slice is a slice edge of its own.
TEST(StutterUnit, APlaybackStartIntoAnotherSliceIsANewSliceEdge)
{
    struct Case
    {
        double ppq;
        bool starts;
    };
    // With chance 1 and no repeats the stopped unit stutters on even slices only; after 700
    // samples it is quiet in slice 3 (beat = 1600 samples at 8 kHz and 300 bpm).
    for (const Case c : { Case { 2100.0 / 1600.0, true }, Case { 650.0 / 1600.0, false } })
    {
        auto unit = lvtest::prepared(kStutter, 8000.0);
        const Values physical { 1.0f, 1.0f, 0.0f, 0.0f };
        auto input = cskl::test::noise(732, 4, 0.5f);
        std::vector<float> left = input, right = input;
        std::vector<float> stopped(left.begin(), left.begin() + 700), stoppedRight = stopped;
        lvtest::run(*unit, stopped, stoppedRight, physical, {}, 0, lvtest::context(300.0, false, 0.0, 8000.0));
        ASSERT_EQ(stopped[650], input[650]) << "quiet in slice 3";
        std::vector<float> playing(input.begin() + 700, input.end()), playingRight = playing;
        lvtest::run(*unit, playing, playingRight, physical, {}, 0, lvtest::context(300.0, true, c.ppq, 8000.0));
        EXPECT_EQ(playing[31] != input[731], c.starts) << c.ppq;
    }
}
} // namespace
