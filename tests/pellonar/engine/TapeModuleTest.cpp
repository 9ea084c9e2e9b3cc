#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Settings.h"
#include "pellonar/engine/TapeModule.h"

#include "RobustnessRounds.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <ostream>
#include <vector>

namespace
{

constexpr double kPi = std::numbers::pi;

// The documented integer hash and smooth noise, written out again so the expectations do not
// lean on the helpers the module uses.
double referenceHash01(std::uint32_t seed, std::uint32_t key, std::int64_t index)
{
    std::uint32_t x = seed ^ key ^ (static_cast<std::uint32_t>(index) * 0x9E3779B1u);
    x ^= x << 13;
    const std::uint32_t r = (x * (x * x * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return r / 2147483648.0;
}

double referenceSmoothNoise(std::uint32_t seed, std::uint32_t key, double t)
{
    const double i = std::floor(t);
    const double f = t - i;
    const double a = referenceHash01(seed, key, static_cast<std::int64_t>(i));
    const double b = referenceHash01(seed, key, static_cast<std::int64_t>(i) + 1);
    return 2.0 * (a + (b - a) * f * f * (3.0 - 2.0 * f)) - 1.0;
}

// The age tables: hiss level in dB for New, Old, Worn.
constexpr double kHissDb[3] = {-84.0, -80.0, -69.0};

double hissGainAt(double age)
{
    const double g = std::clamp(age, 0.0, 2.0);
    const int i = g >= 1.0 ? 1 : 0;
    return std::pow(10.0, (kHissDb[i] + (kHissDb[i + 1] - kHissDb[i]) * (g - i)) / 20.0);
}

// The hiss as the documented generator makes it: xorshift noise from 0x1234567, the left channel
// low-passed at 7 kHz, the right channel a blend with a second draw.
struct ReferenceHiss
{
    std::uint32_t state = 0x1234567u;
    double filtered = 0.0;
    double coefficient;

    explicit ReferenceHiss(double sampleRate) : coefficient(1.0 - std::exp(-2.0 * kPi * 7000.0 / sampleRate)) {}

    double white()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state & 0xFFFFFFu) * std::ldexp(1.0, -23) - 1.0;
    }

    // Left and right hiss before the hiss gain.
    std::pair<double, double> next()
    {
        filtered += coefficient * (white() - filtered);
        const double second = white();
        return {filtered, 0.6 * filtered + 0.4 * second};
    }
};

// Runs the module over whole buffers in sub-blocks of `block` samples, moving the seconds clock
// (and, with kicks, the time since the kick) on after each call.
void render(pln::TapeState& tape, const pln::Settings& settings, pln::Moment& moment, std::vector<float>& left,
            std::vector<float>& right, int block = 32, float level = 1.0f,
            const std::function<void(int start, int count)>& afterCall = {})
{
    const int total = static_cast<int>(left.size());
    for (int pos = 0; pos < total; pos += block)
    {
        const int n = std::min(block, total - pos);
        tape.run(settings, left.data() + pos, right.data() + pos, n, moment, level, level);
        if (afterCall)
            afterCall(pos, n);
        moment.seconds += n / tape.sampleRate;
        moment.sinceKick += static_cast<float>(n / tape.sampleRate);
    }
}

std::unique_ptr<pln::TapeState> preparedTape(double sampleRate)
{
    auto tape = std::make_unique<pln::TapeState>();
    tape->prepare(sampleRate);
    return tape;
}

// Settings that leave only the documented path under test: no wow, no drive.
pln::Settings plainTape(int age = 1)
{
    pln::Settings s;
    s.tapeDrive = 0.0f;
    s.tapeWear = 0.0f;
    s.tapeAge = age;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Timing

class TapeAlignment : public ::testing::TestWithParam<double>
{
};

TEST_P(TapeAlignment, WithoutWearTheWetSignalStartsExactlyWhereTheDryReferenceDoes)
{
    const double sr = GetParam();
    const int at = static_cast<int>(sr); // after a second, when every start-up transient has died
    const int length = at + 2000;
    const float amplitude = 0.5f;

    for (const float level : {1.0f, 0.5f, 0.0f})
    {
        auto tape = preparedTape(sr);
        const int u = tape->baseDelay;
        pln::Settings settings = plainTape(1);
        settings.tapeDrive = 0.35f;
        pln::Moment moment;
        moment.seed = 77;
        auto left = cskl::test::impulse(length, at, amplitude);
        auto right = cskl::test::impulse(length, at, -amplitude);
        std::vector<float> displays;
        render(*tape, settings, moment, left, right, 32, level, [&](int, int) { displays.push_back(tape->display); });

        // Before the impulse arrives there is at most hiss (-80 dB for Old).
        for (int n = at; n < at + u; ++n)
        {
            ASSERT_LT(std::abs(left[static_cast<std::size_t>(n)]), 2e-4f) << "sample " << n << ", level " << level;
            ASSERT_LT(std::abs(right[static_cast<std::size_t>(n)]), 2e-4f) << "sample " << n << ", level " << level;
        }
        // The tape signal (dulled by the tone filter, so its first sample is small) and the dry
        // reference both start on the same sample, U after the input.
        EXPECT_GT(std::abs(left[static_cast<std::size_t>(at + u)]), 2e-3f) << "level " << level;
        EXPECT_GT(std::abs(right[static_cast<std::size_t>(at + u)]), 2e-3f) << "level " << level;
        if (level == 0.0f)
        {
            EXPECT_EQ(left[static_cast<std::size_t>(at + u)], amplitude);
            EXPECT_EQ(right[static_cast<std::size_t>(at + u)], -amplitude);
        }
        for (const float d : displays)
            ASSERT_EQ(d, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, TapeAlignment, ::testing::Values(48000.0, 44100.0, 96000.0, 22050.0));

TEST(TapeOffPath, SwitchingOffKeepsTheLineSoTheOutputIsTheInputExactlyUSamplesLater)
{
    const double sr = 48000.0;
    auto tape = preparedTape(sr);
    const int u = tape->baseDelay;
    pln::Settings settings; // wow, drive and age at their defaults
    pln::Moment moment;
    moment.kaputt = 0.5f;

    const int length = 24000;
    const auto inLeft = cskl::test::noise(length, 3, 0.5f);
    const auto inRight = cskl::test::noise(length, 4, 0.5f);
    auto left = inLeft;
    auto right = inRight;
    const int switchAt = 12000;
    for (int pos = 0; pos < length; pos += 32)
    {
        const float level = pos < switchAt ? 1.0f : 0.0f;
        tape->run(settings, left.data() + pos, right.data() + pos, 32, moment, level, level);
        moment.seconds += 32.0 / sr;
    }
    for (int n = switchAt; n < length; ++n)
    {
        ASSERT_EQ(left[static_cast<std::size_t>(n)], inLeft[static_cast<std::size_t>(n - u)]) << n;
        ASSERT_EQ(right[static_cast<std::size_t>(n)], inRight[static_cast<std::size_t>(n - u)]) << n;
    }
    EXPECT_TRUE(tape->asleep);
    EXPECT_EQ(tape->display, 0.0f);
}

TEST(TapeOffPath, FadingInStartsOnTheDryReference)
{
    const double sr = 44100.0;
    auto tape = preparedTape(sr);
    const int u = tape->baseDelay;
    pln::Settings settings;
    settings.tapeDrive = 1.0f;
    settings.tapeWear = 1.0f;
    pln::Moment moment;

    const auto input = cskl::test::noise(4096, 11, 0.7f);
    auto left = input;
    auto right = input;
    tape->run(settings, left.data(), right.data(), 2048, moment, 0.0f, 0.0f);
    tape->run(settings, left.data() + 2048, right.data() + 2048, 32, moment, 0.0f, 1.0f);
    EXPECT_EQ(left[2048], input[static_cast<std::size_t>(2048 - u)]);
    EXPECT_EQ(right[2048], input[static_cast<std::size_t>(2048 - u)]);
    EXPECT_NE(left[2048 + 31], input[static_cast<std::size_t>(2048 + 31 - u)]);
}

TEST(TapeLine, TheFramesAfterTheEndRepeatTheFirstOnesThroughOnAndOffCalls)
{
    // The ring's first frames are repeated after its last so that a read never wraps; the
    // repetition must hold whichever path wrote them, over several trips round the ring.
    auto tape = preparedTape(48000.0);
    pln::Settings settings;
    settings.tapeWear = 1.0f;
    pln::Moment moment;
    const auto& line = tape->line;
    const int frames = line.frames();
    ASSERT_EQ(line.samples.size(), static_cast<std::size_t>(2 * (frames + pln::TapeState::StereoLine::kGuard)));
    const auto input = cskl::test::noise(4 * frames, 21, 0.5f);
    std::vector<float> left(input.begin(), input.end());
    std::vector<float> right(input.rbegin(), input.rend());
    int pos = 0;
    int call = 0;
    while (pos < static_cast<int>(left.size()))
    {
        const int count = std::min(1 + (call * 7) % 32, static_cast<int>(left.size()) - pos);
        const float level = (call / 500) % 2 == 0 ? 1.0f : 0.0f; // on and off in turns
        tape->run(settings, left.data() + pos, right.data() + pos, count, moment, level, level);
        moment.seconds += count / 48000.0;
        pos += count;
        ++call;
        for (int k = 0; k < 2 * pln::TapeState::StereoLine::kGuard; ++k)
            ASSERT_EQ(line.samples[static_cast<std::size_t>(2 * frames + k)], line.samples[static_cast<std::size_t>(k)])
                << "after call " << call;
    }
}

// ---------------------------------------------------------------------------------------------
// Hiss and age

struct AgeSwitch
{
    int from;
    int to;

    friend std::ostream& operator<<(std::ostream& out, const AgeSwitch& c) { return out << c.from << " to " << c.to; }
};

class TapeAgeGlide : public ::testing::TestWithParam<AgeSwitch>
{
};

// With silence at the input the output is the hiss alone, so its gain can be read sample by sample.
TEST_P(TapeAgeGlide, TheHissIsTheRunningGeneratorAndItsLevelGlidesEightyMillisecondsPerAgeStep)
{
    const auto [from, to] = GetParam();
    const double sr = 48000.0;
    const int block = 32;
    const int before = 4800;  // 100 ms at the first age
    const int after = 12000; // 250 ms after the switch
    auto tape = preparedTape(sr);
    pln::Moment moment;
    pln::Settings settings = plainTape(from);

    std::vector<float> left(static_cast<std::size_t>(before + after), 0.0f);
    std::vector<float> right = left;
    for (int pos = 0; pos < before + after; pos += block)
    {
        settings.tapeAge = pos < before ? from : to;
        tape->run(settings, left.data() + pos, right.data() + pos, block, moment, 1.0f, 1.0f);
        moment.seconds += block / sr;
    }

    // The expected hiss: a gain ramp per call from the last call's level to this call's, the age
    // taking its first target at once and then moving 32 / (0.08 * 48000) per call.
    ReferenceHiss hiss(sr);
    double age = -1.0;
    double previousGain = 0.0;
    std::vector<double> gainAtCallEnd;
    for (int pos = 0; pos < before + after; pos += block)
    {
        const double target = pos < before ? from : to;
        age = age < 0.0 ? target : age + std::clamp(target - age, -block / (0.08 * sr), block / (0.08 * sr));
        const double gain = hissGainAt(age);
        for (int n = 0; n < block; ++n)
        {
            const double h = previousGain + (gain - previousGain) * n / block;
            const auto [l, r] = hiss.next();
            const auto i = static_cast<std::size_t>(pos + n);
            ASSERT_NEAR(left[i], l * h, 1e-9) << "sample " << i;
            ASSERT_NEAR(right[i], r * h, 1e-9) << "sample " << i;
        }
        previousGain = gain;
        gainAtCallEnd.push_back(gain);
    }

    // What a listener hears: the hiss level moves over 80 ms per age step instead of jumping.
    const int steps = std::abs(to - from);
    const auto callAfter = [&](double seconds) {
        return gainAtCallEnd[static_cast<std::size_t>((before + static_cast<int>(seconds * sr)) / block) - 1];
    };
    const double fromGain = hissGainAt(from);
    const double toGain = hissGainAt(to);
    const double halfWay = callAfter(0.04 * steps);
    EXPECT_GT(halfWay, std::min(fromGain, toGain) * 1.05);
    EXPECT_LT(halfWay, std::max(fromGain, toGain) / 1.05);
    EXPECT_GT(std::abs(callAfter(0.08 * steps - 0.002) / toGain - 1.0), 1e-3);
    EXPECT_NEAR(callAfter(0.08 * steps) / toGain, 1.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Ages, TapeAgeGlide,
                         ::testing::Values(AgeSwitch{0, 2}, AgeSwitch{2, 0}, AgeSwitch{1, 0}, AgeSwitch{0, 1},
                                           AgeSwitch{2, 1}));

TEST(TapeSilence, AfterLoudInputOnlyTheHissRemainsAtTheAgesLevel)
{
    const double sr = 48000.0;
    auto tape = preparedTape(sr);
    pln::Settings settings;
    settings.tapeAge = 0;
    settings.tapeDrive = 1.0f;
    settings.tapeWear = 1.0f;
    pln::Moment moment;
    moment.seed = 9;

    const int loud = 24000;
    const int total = loud + 96000;
    auto left = cskl::test::noise(total, 5, 0.9f);
    auto right = cskl::test::noise(total, 6, 0.9f);
    std::fill(left.begin() + loud, left.end(), 0.0f);
    std::fill(right.begin() + loud, right.end(), 0.0f);
    render(*tape, settings, moment, left, right);

    // The hiss generator has run two draws per sample from the start.
    ReferenceHiss hiss(sr);
    const double h = hissGainAt(0);
    for (int n = 0; n < total; ++n)
    {
        const auto [l, r] = hiss.next();
        if (n < total - 48000)
            continue;
        const auto i = static_cast<std::size_t>(n);
        ASSERT_NEAR(left[i], l * h, 1e-7) << n;
        ASSERT_NEAR(right[i], r * h, 1e-7) << n;
    }
    EXPECT_LT(cskl::test::peak(left.data() + total - 48000, 48000), std::pow(10.0, -80.0 / 20.0));
}

// ---------------------------------------------------------------------------------------------
// Repeatable motion

TEST(TapeRepeatability, EverythingButTheHissRepeatsFromTheSeedAndTheClock)
{
    const double sr = 48000.0;
    pln::Settings settings;
    settings.tapeWear = 1.0f;
    settings.tapeDrive = 0.6f;
    settings.tapeAge = 0;
    const int length = 72000;
    const auto input = cskl::test::sine(length, 700.0, sr, 0.4f);

    const auto play = [&](pln::TapeState& tape, int seed) {
        pln::Moment moment;
        moment.seed = seed;
        moment.seconds = 12.5;
        moment.kaputt = 0.5f;
        auto left = input;
        auto right = input;
        render(tape, settings, moment, left, right);
        return left;
    };

    auto first = preparedTape(sr);
    const auto a = play(*first, 1234);
    auto second = preparedTape(sr);
    EXPECT_EQ(play(*second, 1234), a); // a fresh machine starts its hiss generator in the same place

    first->reset();
    const auto again = play(*first, 1234);
    const double hissBound = 2.0 * hissGainAt(0) * std::pow(10.0, 5.0 / 20.0); // kaputt 0.5 adds 5 dB
    double largest = 0.0;
    for (int n = 0; n < length; ++n)
        largest = std::max(largest, static_cast<double>(std::abs(again[static_cast<std::size_t>(n)] - a[static_cast<std::size_t>(n)])));
    EXPECT_GT(largest, 0.0);        // the hiss ran on through the reset
    EXPECT_LE(largest, hissBound);  // and is all that differs

    first->reset();
    const auto otherSeed = play(*first, 4321);
    double different = 0.0;
    for (int n = 0; n < length; ++n)
        different = std::max(different, static_cast<double>(std::abs(otherSeed[static_cast<std::size_t>(n)] - a[static_cast<std::size_t>(n)])));
    EXPECT_GT(different, 0.02); // another seed wobbles the tape differently
}

struct WowCase
{
    float wear;
    float kaputt;
    int seed;

    friend std::ostream& operator<<(std::ostream& out, const WowCase& c)
    {
        return out << "wear " << c.wear << ", kaputt " << c.kaputt << ", seed " << c.seed;
    }
};

class TapeWow : public ::testing::TestWithParam<WowCase>
{
};

TEST_P(TapeWow, TheDisplayedWowPositionFollowsTheSinesAndSmoothNoiseOfTheClock)
{
    const auto c = GetParam();
    const double sr = 44100.0;
    auto tape = preparedTape(sr);
    pln::Settings settings;
    settings.tapeWear = c.wear;
    pln::Moment moment;
    moment.kaputt = c.kaputt;
    moment.seed = c.seed;
    moment.seconds = 3.25;

    std::vector<float> left(88200, 0.1f), right(88200, -0.1f);
    double largest = 0.0;
    render(*tape, settings, moment, left, right, 32, 1.0f, [&](int, int) {
        const double t = moment.seconds;
        const auto seed = static_cast<std::uint32_t>(c.seed);
        const double depth = (2.0 * c.kaputt + 1.0) * c.wear * 2.5;
        const double wow = depth * (0.5 * std::sin(2 * kPi * 0.55 * t) + 0.22 * std::sin(2 * kPi * 0.8305 * t + 1.3)
                                    + 0.28 * referenceSmoothNoise(seed, 0x77, 0.9 * t)
                                    + 0.12 * referenceSmoothNoise(seed, 0x78, 2.3 * t));
        const double expected = depth > 0.0 ? std::clamp(wow / 7.5, -1.0, 1.0) : 0.0;
        ASSERT_NEAR(tape->display, expected, 1e-5) << "at " << t << " s";
        largest = std::max(largest, std::abs(expected));
    });
    if (c.wear > 0.0f)
    {
        EXPECT_GT(largest, 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(Motions, TapeWow,
                         ::testing::Values(WowCase{0.0f, 0.0f, 1}, WowCase{0.0f, 1.0f, 1}, WowCase{0.3f, 0.0f, 1},
                                           WowCase{1.0f, 0.0f, 42}, WowCase{1.0f, 1.0f, 42},
                                           WowCase{0.5f, 0.2f, 2147483647}));

// ---------------------------------------------------------------------------------------------
// Kicks: the tape drags, jolts or warbles

// Times of the upward zero crossings, interpolated between samples.
std::vector<double> upwardCrossings(const std::vector<float>& x, double sr)
{
    std::vector<double> times;
    for (std::size_t n = 1; n < x.size(); ++n)
        if (x[n - 1] < 0.0f && x[n] >= 0.0f)
            times.push_back((static_cast<double>(n) - 1.0 + x[n - 1] / (x[n - 1] - x[n])) / sr);
    return times;
}

// Mean frequency of the crossings between two times.
double frequencyBetween(const std::vector<double>& crossings, double from, double to)
{
    std::vector<double> inside;
    for (const double t : crossings)
        if (t >= from && t < to)
            inside.push_back(t);
    if (inside.size() < 2)
        return 0.0;
    return static_cast<double>(inside.size() - 1) / (inside.back() - inside.front());
}

struct KickCase
{
    int kind;
    double duringHz;   // pitch while the offset moves at its limit
    double duringFrom; // window after the kick, seconds
    double duringTo;
    double settledFrom; // window once the offset has arrived

    friend std::ostream& operator<<(std::ostream& out, const KickCase& c) { return out << "kind " << c.kind; }
};

class TapeKick : public ::testing::TestWithParam<KickCase>
{
};

TEST_P(TapeKick, TheDelayMovesAtItsGlideLimitSoThePitchBendsByThatRate)
{
    const auto c = GetParam();
    const double sr = 48000.0;
    auto tape = preparedTape(sr);
    const pln::Settings settings = plainTape(0);
    pln::Moment moment;
    moment.tapeKickKind = c.kind;
    moment.kickAmount = 1.0f;

    const int kickAt = 24000;
    const int length = kickAt + 36000;
    auto left = cskl::test::sine(length, 1000.0, sr, 0.25f);
    auto right = left;
    for (int pos = 0; pos < length; pos += 32)
    {
        moment.kickLevel = pos < kickAt ? 0.0f : 1.0f;
        tape->run(settings, left.data() + pos, right.data() + pos, 32, moment, 1.0f, 1.0f);
        moment.seconds += 32.0 / sr;
    }

    const auto crossings = upwardCrossings(left, sr);
    const double kick = kickAt / sr;
    EXPECT_NEAR(frequencyBetween(crossings, kick - 0.3, kick), 1000.0, 2.0);
    EXPECT_NEAR(frequencyBetween(crossings, kick + c.duringFrom, kick + c.duringTo), c.duringHz, c.duringHz * 0.01);
    EXPECT_NEAR(frequencyBetween(crossings, kick + c.settledFrom, kick + c.settledFrom + 0.15), 1000.0, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TapeKick,
                         ::testing::Values(
                             // a drag asks for 180 ms more delay, reached at 0.6 samples per sample
                             KickCase{0, 400.0, 0.02, 0.28, 0.32},
                             // a jolt asks for 5 ms less, reached at 0.15 samples per sample
                             KickCase{1, 1150.0, 0.004, 0.03, 0.05},
                             // an unknown kind drags
                             KickCase{7, 400.0, 0.02, 0.28, 0.32}));

TEST(TapeKick, AWarbleBendsThePitchUpAndDownAtFiveAndAHalfHertz)
{
    const double sr = 48000.0;
    auto tape = preparedTape(sr);
    const pln::Settings settings = plainTape(0);
    pln::Moment moment;
    moment.tapeKickKind = 2;
    moment.kickAmount = 1.0f;
    moment.kickLevel = 1.0f;
    moment.sinceKick = 0.0f;

    const int length = 48000;
    auto left = cskl::test::sine(length, 1000.0, sr, 0.25f);
    auto right = left;
    render(*tape, settings, moment, left, right);

    // Offset 3 (1 - cos(2 pi 5.5 s)) ms changes by at most 3 * 2 pi * 5.5 ms per second.
    const double swing = 3.0 * 2.0 * kPi * 5.5 / 1000.0;
    const auto crossings = upwardCrossings(left, sr);
    double lowest = 1e9, highest = 0.0;
    for (double t = 0.05; t < 0.9; t += 0.002)
    {
        const double f = frequencyBetween(crossings, t, t + 0.004);
        lowest = std::min(lowest, f);
        highest = std::max(highest, f);
    }
    EXPECT_NEAR(lowest, 1000.0 * (1.0 - swing), 20.0);
    EXPECT_NEAR(highest, 1000.0 * (1.0 + swing), 20.0);
}

TEST(TapeMotion, BeyondItsRangeTheSineIsTheLibrarys)
{
    for (const double x : {1.5e6, -1.5e6, 2.7e7, -1e12, 1e300})
        EXPECT_EQ(pln::tapeSine(x), std::sin(x)) << x;
    EXPECT_TRUE(std::isnan(pln::tapeSine(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(pln::tapeSine(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(pln::tapeSine(0.0), 0.0);
}

// ---------------------------------------------------------------------------------------------
// Robustness

TEST(TapeRobustness, AnyFiniteInputAtAnySettingStaysFiniteWithoutAllocating)
{
    const float extremes[] = {0.0f, 1.0f};
    const float amplitudes[] = {0.0f, 1e-30f, 1.0f, 1e6f, 1e15f};
    pln::test::expectFiniteRoundsWithoutAllocation<pln::TapeState>(
        0,
        [&](pln::test::RobustnessRound& r) {
            const int round = r.index;
            r.settings.tapeDrive = round % 3 == 2 ? r.draw() : extremes[round % 2];
            r.settings.tapeWear = round % 5 == 4 ? r.draw() : extremes[(round / 2) % 2];
            r.settings.tapeAge = round % 7 - 2; // -2 .. 4, clamped
            r.moment.kaputt = round % 4 == 3 ? r.draw() : extremes[(round / 3) % 2];
            r.moment.kickLevel = round % 2 == 0 ? 1.0f : r.draw();
            r.moment.kickAmount = 2.34f * r.draw();
            r.moment.tapeKickKind = round % 5 - 1;
            r.moment.seed = static_cast<int>(r.rng());
            pln::test::fillSquareOrNoise(r, amplitudes[round % 5]);
        },
        [](pln::Moment& moment, int n, double sr) {
            moment.seconds += 1000.0 * n / sr; // the clock races through hours of wow
            moment.sinceKick += static_cast<float>(n / sr);
        },
        [](const pln::TapeState& tape) {
            ASSERT_TRUE(std::isfinite(tape.display));
            ASSERT_GE(tape.display, -1.0f);
            ASSERT_LE(tape.display, 1.0f);
        });
}

} // namespace
