#include "pellonar/engine/Moment.h"
#include "pellonar/engine/PhaseModule.h"
#include "pellonar/engine/Settings.h"
#include "pellonar/engine/SignalHelpers.h"

#include "RobustnessStream.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <ostream>
#include <random>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kSubBlock = 32;
constexpr double kPi = std::numbers::pi;

// The raised-cosine sweep position 0..1 of a song position, computed from the bar law.
double expectedSweep(double ppq, double barQuarters, double bars, double extraCycles = 0.0)
{
    const double cycles = ppq / std::max(barQuarters * bars, 0.25) + extraCycles;
    return 0.5 - 0.5 * std::cos(2.0 * kPi * (cycles - std::floor(cycles)));
}

// Flanger delay in samples (0.4 ms .. 7 ms) plus the two samples behind the write index.
double expectedFlangerDelay(double sweep)
{
    return std::pow(17.5, sweep) * 0.4 * kRate / 1000.0 + 2.0;
}

struct PhaseRig
{
    std::unique_ptr<pln::PhaseState> phase = std::make_unique<pln::PhaseState>();
    pln::Settings settings;
    pln::Moment moment;

    PhaseRig()
    {
        phase->prepare(kRate);
        settings.phaseDepth = 1.0f;
    }

    void run(float* left, float* right, int count, float levelStart = 1.0f, float levelEnd = 1.0f)
    {
        phase->run(settings, left, right, count, moment, levelStart, levelEnd);
    }

    // Renders in 32-sample sub-blocks; the song plays at `bpm` (0: the position stands still).
    void render(std::vector<float>& left, std::vector<float>& right, double bpm = 0.0)
    {
        const double startPpq = moment.ppq;
        const double startSeconds = moment.seconds;
        for (std::size_t start = 0; start < left.size(); start += kSubBlock)
        {
            const int count = static_cast<int>(std::min<std::size_t>(kSubBlock, left.size() - start));
            moment.ppq = startPpq + static_cast<double>(start) / kRate * bpm / 60.0;
            if (bpm > 0.0)
                moment.seconds = startSeconds + static_cast<double>(start) / kRate;
            run(left.data() + start, right.data() + start, count);
        }
    }
};

// The first moment of an echo: Catmull-Rom reading keeps an impulse's centre of mass at the exact
// fractional delay, so this recovers the flanger delay to a small fraction of a sample.
double echoCentre(const std::vector<float>& out, int from, int to)
{
    double sum = 0.0, moment = 0.0;
    for (int n = from; n <= to; ++n)
    {
        sum += out[static_cast<std::size_t>(n)];
        moment += n * static_cast<double>(out[static_cast<std::size_t>(n)]);
    }
    return moment / sum;
}

std::complex<double> spectrumAt(const std::vector<float>& h, double hz)
{
    std::complex<double> sum = 0.0;
    const std::complex<double> step = std::polar(1.0, -2.0 * kPi * hz / kRate);
    std::complex<double> rotor = 1.0;
    for (std::size_t n = 0; n < h.size(); ++n)
    {
        sum += static_cast<double>(h[n]) * rotor;
        rotor *= step;
        if (n % 1024 == 0)
            rotor /= std::abs(rotor);
    }
    return sum;
}

// The phaser at full depth as a transfer function: six first-order all-passes with their corner
// at 180 * 23.333334^sweep Hz inside a feedback loop of gain fp (one sample late), averaged with
// the dry signal.
std::complex<double> phaserResponse(double sweep, double fp, double hz)
{
    const double corner = std::min(0.45 * kRate, 180.0 * std::pow(23.333334, sweep));
    const double tn = std::tan(kPi * corner / kRate);
    const double a = (tn - 1.0) / (tn + 1.0);
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / kRate);
    const std::complex<double> stages = std::pow((a + z1) / (1.0 + a * z1), 6);
    return 0.5 * (1.0 + stages / (1.0 - fp * z1 * stages));
}

// ---------------------------------------------------------------------------------------------

// The coefficient the phaser takes for a sweep position (from a table made at prepare) follows the
// first-order all-pass of the corner 180 * 23.333334^sweep Hz, at most 0.45 times the rate, to far
// below a float's rounding step at the usual rates, and closely near the top at a low rate.
TEST(PhaseCoefficient, FollowsTheCornerFormulaOverTheSweep)
{
    struct RateCase
    {
        double rate, tolerance;
    };
    const RateCase cases[] = {{8000.0, 5e-8}, {22050.0, 1e-9}, {44100.0, 2e-10}, {48000.0, 2e-10},
                              {96000.0, 2e-10}, {192000.0, 2e-10}};
    for (const RateCase& c : cases)
    {
        auto phase = std::make_unique<pln::PhaseState>();
        phase->prepare(c.rate);
        std::mt19937 random(3u);
        std::uniform_real_distribution<float> sweeps(0.0f, 1.0f);
        double worst = 0.0;
        for (int k = 0; k < 20000; ++k)
        {
            const double sweep = k < 2 ? static_cast<double>(k) : static_cast<double>(sweeps(random));
            const double corner = std::min(0.45 * c.rate, 180.0 * std::pow(23.333334, sweep));
            const double tn = std::tan(kPi * corner / c.rate);
            worst = std::max(worst, std::fabs(phase->coefficientOfSweep(sweep) - (tn - 1.0) / (tn + 1.0)));
        }
        EXPECT_LT(worst, c.tolerance) << c.rate;
    }
}

struct DepthZeroCase
{
    const char* name;
    int type;
    float kaputt, kick;
    int rate;
};

void PrintTo(const DepthZeroCase& c, std::ostream* os)
{
    *os << c.name;
}

class PhaseDepthZero : public ::testing::TestWithParam<DepthZeroCase>
{
};

// Depth 0 leaves the signal bit for bit as it was, for either type, through a change of type,
// with kaputt and kicks moving the sweep and levels fading in and out, while the sweep runs on.
TEST_P(PhaseDepthZero, PassesTheSignalUnchanged)
{
    const DepthZeroCase c = GetParam();
    PhaseRig rig;
    rig.settings.phaseDepth = 0.0f;
    rig.settings.phaseType = c.type;
    rig.settings.phaseRate = c.rate;
    rig.moment.kaputt = c.kaputt;
    rig.moment.kickLevel = c.kick;

    const std::vector<float> inLeft = cskl::test::noise(48000, 3u), inRight = cskl::test::sine(48000, 440.0, kRate, 0.7f);
    std::vector<float> left = inLeft, right = inRight;
    std::mt19937 random(11u);
    float widestSweep = 0.0f;
    for (std::size_t start = 0, block = 0; start < left.size(); ++block)
    {
        const int count = static_cast<int>(std::min<std::size_t>(random() % 33, left.size() - start));
        if (block == 500)
            rig.settings.phaseType = 1 - c.type;
        const float levelStart = static_cast<float>(random() % 3) * 0.5f;
        rig.moment.ppq += count / 2400.0; // 20 quarter notes a second
        rig.moment.seconds += count / kRate;
        rig.run(left.data() + start, right.data() + start, count, levelStart, 1.0f - levelStart);
        widestSweep = std::max(widestSweep, rig.phase->display);
        start += static_cast<std::size_t>(count);
    }
    EXPECT_EQ(left, inLeft);
    EXPECT_EQ(right, inRight);
    EXPECT_GT(widestSweep, 0.2f); // the sweep kept running
}

INSTANTIATE_TEST_SUITE_P(Cases, PhaseDepthZero,
                         ::testing::Values(DepthZeroCase{"Phaser", 0, 0.0f, 0.0f, 0},
                                           DepthZeroCase{"Flanger", 1, 0.0f, 0.0f, 3},
                                           DepthZeroCase{"PhaserKaputtKick", 0, 1.0f, 1.0f, 7},
                                           DepthZeroCase{"FlangerKaputtKick", 1, 1.0f, 1.0f, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct PositionCase
{
    const char* name;
    float barQuarters;
    int rate;
    double bars; // the bar length of the rate choice
    double ppq;
};

void PrintTo(const PositionCase& c, std::ostream* os)
{
    *os << c.name;
}

class PhaserPosition : public ::testing::TestWithParam<PositionCase>
{
};

// With the song standing at a position, the phaser's measured response on each channel is the
// six-stage all-pass response at the sweep that the bar law gives for that position; the right
// channel a quarter cycle ahead.
TEST_P(PhaserPosition, ResponseFollowsTheSweepOfTheSongPosition)
{
    const PositionCase c = GetParam();
    PhaseRig rig;
    rig.settings.phaseRate = c.rate;
    rig.moment.barQuarters = c.barQuarters;
    rig.moment.ppq = c.ppq;

    std::vector<float> left = cskl::test::impulse(32768), right = left;
    rig.render(left, right);

    const double sweepLeft = expectedSweep(c.ppq, c.barQuarters, c.bars);
    const double sweepRight = expectedSweep(c.ppq, c.barQuarters, c.bars, 0.25);
    EXPECT_NEAR(rig.phase->display, sweepLeft, 1e-6);

    const double fp = 0.65; // depth 1, kaputt 0
    double worst = 0.0;
    for (double hz = 60.0; hz < 16000.0; hz *= 1.05)
    {
        worst = std::max(worst, std::abs(std::abs(spectrumAt(left, hz)) - std::abs(phaserResponse(sweepLeft, fp, hz))));
        worst = std::max(worst, std::abs(std::abs(spectrumAt(right, hz)) - std::abs(phaserResponse(sweepRight, fp, hz))));
    }
    EXPECT_LT(worst, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, PhaserPosition,
    ::testing::Values(PositionCase{"TwoBarsAtTheStart", 4.0f, 3, 2.0, 0.0},
                      PositionCase{"TwoBarsHalfABarIn", 4.0f, 3, 2.0, 2.0},
                      PositionCase{"TwoBarsAtTheSecondBarLine", 4.0f, 3, 2.0, 4.0},
                      PositionCase{"OneBarOfThreeFour", 3.0f, 2, 1.0, 1.0},
                      PositionCase{"ThirtyTwoBars", 4.0f, 7, 32.0, 100.0},
                      PositionCase{"BeforeTheSongStarts", 4.0f, 2, 1.0, -1.0},
                      PositionCase{"ShortestCycleIsAQuarterNote", 0.5f, 0, 0.25, 0.0625}),
    [](const auto& info) { return std::string(info.param.name); });

// At 120 bpm in 4/4 with "2 bars" the sweep takes 8 quarter notes (4 s): the left flanger delay is
// at its shortest (0.4 ms) on every second bar line and at its longest (7 ms) on the bar lines in
// between; the right channel reaches the same turning points half a bar earlier.
TEST(FlangerSweep, FollowsTheBarsOfAPlayingSong)
{
    PhaseRig rig;
    rig.settings.phaseType = 1;
    rig.settings.phaseRate = 3;

    const int quarter = 24000; // samples per quarter note at 120 bpm
    std::vector<float> left(static_cast<std::size_t>(16 * quarter + 2000), 0.0f), right = left;
    struct Probe
    {
        int ppq;
        bool onLeft;
        double sweep;
    };
    const Probe probes[] = {{0, true, 0.0},  {4, true, 1.0},  {8, true, 0.0},  {12, true, 1.0}, {16, true, 0.0},
                            {2, false, 1.0}, {6, false, 0.0}, {10, false, 1.0}, {14, false, 0.0}};
    for (const Probe& p : probes)
        (p.onLeft ? left : right)[static_cast<std::size_t>(p.ppq * quarter)] = 1.0f;

    rig.render(left, right, 120.0);

    for (const Probe& p : probes)
    {
        const std::vector<float>& out = p.onLeft ? left : right;
        const int at = p.ppq * quarter;
        const double delay = expectedFlangerDelay(p.sweep);
        const int centre = at + static_cast<int>(std::lround(delay));
        EXPECT_NEAR(echoCentre(out, centre - 3, centre + 3) - at, delay, 0.05)
            << (p.onLeft ? "left" : "right") << " at quarter " << p.ppq;
        EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(at)], 0.6f); // the dry half of the flanger's wet
    }
}

// A module woken at a new song position starts its sweep there; one that stayed awake slides.
TEST(FlangerSweep, StartsAtItsTargetAfterAWakeUpAndSlidesWhileAwake)
{
    PhaseRig woken, awake;
    for (PhaseRig* rig : {&woken, &awake})
    {
        rig->settings.phaseType = 1;
        rig->settings.phaseRate = 3;
        std::vector<float> left(4800, 0.0f), right(4800, 0.0f);
        rig->render(left, right); // at the song start: shortest delay
    }
    std::vector<float> silent(32, 0.0f), silentRight(32, 0.0f);
    woken.run(silent.data(), silentRight.data(), 32, 0.0f, 0.0f);
    ASSERT_TRUE(woken.phase->asleep);

    for (PhaseRig* rig : {&woken, &awake})
    {
        rig->moment.ppq = 4.0; // the middle of the two-bar sweep: longest delay
        std::vector<float> left = cskl::test::impulse(1024), right(1024, 0.0f);
        rig->render(left, right);
        if (rig == &woken)
        {
            EXPECT_EQ(rig->phase->display, 1.0f);
            const double delay = expectedFlangerDelay(1.0);
            const int centre = static_cast<int>(std::lround(delay));
            EXPECT_NEAR(echoCentre(left, centre - 3, centre + 3), delay, 0.01);
        }
        else
        {
            // 0.02 per 32 samples: after 1024 samples the sweep has come 0.64 of the way, and the
            // first echo still came at the short delay it started from.
            EXPECT_NEAR(rig->phase->display, 0.64f, 1e-5f);
            EXPECT_NEAR(echoCentre(left, 19, 25), expectedFlangerDelay(0.0), 1.0);
        }
    }
}

// Phaser to Flanger while running: for 50 ms both paths sound, the phaser fading out and the
// flanger in along a straight line; afterwards only the flanger is heard. Silence before the switch
// leaves all three modules in the same state, so each type alone is the reference.
TEST(PhaseType, ChangeCrossfadesBothPathsOver50Ms)
{
    const int switchAt = 40 * kSubBlock;
    std::vector<float> input(static_cast<std::size_t>(switchAt + 6016), 0.0f);
    const std::vector<float> burst = cskl::test::noise(6016, 8u, 0.5f);
    std::copy(burst.begin(), burst.end(), input.begin() + switchAt);

    auto renderType = [&](int typeBefore, int typeAfter) {
        PhaseRig rig;
        rig.settings.phaseRate = 0;
        std::vector<float> left = input, right = input;
        for (std::size_t start = 0; start < left.size(); start += kSubBlock)
        {
            rig.settings.phaseType = static_cast<int>(start) < switchAt ? typeBefore : typeAfter;
            rig.moment.ppq = static_cast<double>(start) / 24000.0;
            rig.run(left.data() + start, right.data() + start, kSubBlock);
        }
        return left;
    };
    const std::vector<float> changing = renderType(0, 1);
    const std::vector<float> phaser = renderType(0, 0);
    const std::vector<float> flanger = renderType(1, 1);

    double worst = 0.0;
    for (std::size_t n = 0; n < input.size(); ++n)
    {
        const double mix = std::clamp((static_cast<double>(n) - switchAt) / 2400.0, 0.0, 1.0); // 50 ms
        const double expected = (1.0 - mix) * phaser[n] + mix * flanger[n];
        worst = std::max(worst, std::fabs(changing[n] - expected));
    }
    EXPECT_LT(worst, 1e-5);

    // The two types sound clearly different through the crossfade, so the blend is audible.
    std::vector<float> difference(2400);
    for (std::size_t n = 0; n < difference.size(); ++n)
        difference[n] = phaser[n + switchAt] - flanger[n + switchAt];
    EXPECT_GT(cskl::test::rms(difference.data(), 2400), 0.05);
}

// ---------------------------------------------------------------------------------------------

struct FeedbackCase
{
    const char* name;
    int type;
    float depth, kaputt;
    double loopGain; // the feedback of the law, never above 0.93
};

void PrintTo(const FeedbackCase& c, std::ostream* os)
{
    *os << c.name;
}

class PhaseFeedback : public ::testing::TestWithParam<FeedbackCase>
{
};

// The loop gain measured from an impulse response. All-passes pass DC at unity, so the phaser's
// response sums to (1 - df) + df * 0.5 * (1 + 1 / (1 - fp)); each flanger echo sums to ff times
// the one before (df = min(1.6 * depth, 1)).
TEST_P(PhaseFeedback, LoopGainFollowsDepthAndKaputt)
{
    const FeedbackCase c = GetParam();
    PhaseRig rig;
    rig.settings.phaseType = c.type;
    rig.settings.phaseDepth = c.depth;
    rig.moment.kaputt = c.kaputt;
    rig.moment.ppq = 1.0; // the position and the seconds clock stand still: a fixed sweep
    const double df = std::min(1.6 * c.depth, 1.0);

    std::vector<float> left = cskl::test::impulse(c.type == 0 ? 400000 : 4096), right = left;
    rig.render(left, right);
    EXPECT_TRUE(cskl::test::allFinite(left.data(), static_cast<int>(left.size())));

    if (c.type == 0)
    {
        double sum = 0.0;
        for (const float x : left)
            sum += x;
        const double wetSum = (sum - (1.0 - df)) / df;
        EXPECT_NEAR(1.0 - 1.0 / (2.0 * wetSum - 1.0), c.loopGain, 1e-3);
    }
    else
    {
        // The echoes lie at multiples of the fixed delay; sum each one over its neighbourhood. Kaputt
        // moves the sweep by 0.25 * K * smoothNoise(seed, 0xA1, 0.9 * t), here at t = 0.
        const double drift = 0.25 * c.kaputt * pln::smoothNoise(0u, 0xA1u, 0.0);
        const double sweep = std::clamp(expectedSweep(1.0, 4.0, 2.0) + drift, 0.0, 1.0);
        const double delay = expectedFlangerDelay(sweep);
        double echoes[3] = {};
        for (int k = 1; k <= 3; ++k)
            for (int n = static_cast<int>(k * delay) - 4; n <= static_cast<int>(k * delay) + 5; ++n)
                echoes[k - 1] += left[static_cast<std::size_t>(n)];
        EXPECT_NEAR(echoes[0], df * 0.6, 1e-4);
        EXPECT_NEAR(echoes[1] / echoes[0], c.loopGain, 1e-3);
        EXPECT_NEAR(echoes[2] / echoes[1], c.loopGain, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PhaseFeedback,
                         ::testing::Values(FeedbackCase{"PhaserFullDepth", 0, 1.0f, 0.0f, 0.65},
                                           FeedbackCase{"PhaserHalfDepthHalfKaputt", 0, 0.5f, 0.5f, 0.465},
                                           FeedbackCase{"PhaserFullDepthFullKaputt", 0, 1.0f, 1.0f, 0.93},
                                           FeedbackCase{"FlangerFullDepth", 1, 1.0f, 0.0f, 0.6},
                                           FeedbackCase{"FlangerQuarterDepth", 1, 0.25f, 0.0f, 0.15},
                                           FeedbackCase{"FlangerFullDepthFullKaputt", 1, 1.0f, 1.0f, 0.9}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

TEST(PhaseModule, AnySettingAndAnySubBlockStaysFiniteWithoutAllocation)
{
    PhaseRig rig;
    std::mt19937 random(21u);
    const float depths[] = {0.0f, 0.3f, 1.0f, -5.0f, 7.0f};
    const int rates[] = {-3, 0, 3, 7, 12};
    const int types[] = {-1, 0, 1, 4};
    const float unitValues[] = {0.0f, 0.5f, 1.0f};
    const float barQuarters[] = {0.0625f, 1.0f, 4.0f, 16.0f};

    pln::test::expectFiniteStreamWithoutAllocation(
        random, 240000, 5u, 6u,
        [&] {
            rig.settings.phaseDepth = depths[random() % 5];
            rig.settings.phaseRate = rates[random() % 5];
            rig.settings.phaseType = types[random() % 4];
            rig.moment.kaputt = unitValues[random() % 3];
            rig.moment.kickLevel = unitValues[random() % 3];
            rig.moment.barQuarters = barQuarters[random() % 4];
            rig.moment.eventIndex = static_cast<int>(random());
            rig.moment.seed = static_cast<int>(random());
        },
        [&](float* left, float* right, int count, float levelStart, float levelEnd) {
            rig.moment.ppq += count / 2000.0;
            rig.moment.seconds += count / kRate;
            rig.run(left, right, count, levelStart, levelEnd);
            return std::isfinite(rig.phase->display);
        });
}

} // namespace
