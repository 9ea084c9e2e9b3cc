#include "pellonar/engine/FilterModule.h"
#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Settings.h"
#include "pellonar/engine/SignalHelpers.h"

#include "RobustnessStream.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <numbers>
#include <ostream>
#include <random>
#include <vector>

namespace
{

constexpr int kSubBlock = 32;
constexpr double kPi = std::numbers::pi;
const double kBaseAtHalf = 200.0 * std::sqrt(20.0); // filterFreq 0.5: 894.4 Hz

// The cutoff the module publishes: display = ln(cutoff / 50) / ln(12000 / 50).
double cutoffOfDisplay(float display)
{
    return 50.0 * std::exp(static_cast<double>(display) * std::log(12000.0 / 50.0));
}

struct FilterRig
{
    double rate;
    std::unique_ptr<pln::FilterState> filter = std::make_unique<pln::FilterState>();
    pln::Settings settings;
    pln::Moment moment;

    explicit FilterRig(double sampleRate = 48000.0) : rate(sampleRate)
    {
        filter->prepare(rate);
        settings.filterMove = 0.0f;
        settings.filterType = 0;
    }

    void run(float* left, float* right, int count, float levelStart = 1.0f, float levelEnd = 1.0f)
    {
        filter->run(settings, left, right, count, moment, levelStart, levelEnd);
    }

    // Renders in 32-sample sub-blocks; the song plays at `bpm` (0: the position stands still).
    // `each` is called after every sub-block with the sample index after it.
    template <typename Each>
    void render(std::vector<float>& left, std::vector<float>& right, double bpm, Each each)
    {
        const double startPpq = moment.ppq;
        for (std::size_t start = 0; start < left.size(); start += kSubBlock)
        {
            const int count = static_cast<int>(std::min<std::size_t>(kSubBlock, left.size() - start));
            moment.ppq = startPpq + static_cast<double>(start) / rate * bpm / 60.0;
            run(left.data() + start, right.data() + start, count);
            each(start + static_cast<std::size_t>(count));
        }
    }

    void render(std::vector<float>& left, std::vector<float>& right, double bpm = 0.0)
    {
        render(left, right, bpm, [](std::size_t) {});
    }
};

// Complex amplitude of a frequency in a stretch of signal, Hann-windowed.
std::complex<double> toneAt(const float* x, int n, double hz, double rate)
{
    std::complex<double> sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos(2.0 * kPi * (i + 0.5) / n);
        sum += window * static_cast<double>(x[i]) * std::polar(1.0, -2.0 * kPi * hz * i / rate);
    }
    return sum;
}

// ---------------------------------------------------------------------------------------------

struct CutoffCase
{
    const char* name;
    double rate;
    float freq, move;
    int filterRate;
    float barQuarters;
    double ppq;
    float kick;
    float amplitude; // of the quadrature test tone; it sets the envelope for a negative move
    double expectedHz;
};

void PrintTo(const CutoffCase& c, std::ostream* os)
{
    *os << c.name;
}

class FilterCutoff : public ::testing::TestWithParam<CutoffCase>
{
};

// The cutoff measured from the rendered response of the low pass: a state-variable low pass lags
// a tone at its cutoff by exactly 90 degrees, whatever the resonance and the level-match gain. The
// test tone runs on the left and, a quarter period on, on the right, so that the louder channel
// holds the envelope steady for the envelope cases.
TEST_P(FilterCutoff, LowPassLagsAQuarterPeriodAtTheCutoff)
{
    const CutoffCase c = GetParam();
    const int settle = static_cast<int>(c.rate);
    const int measure = static_cast<int>(c.rate / 2);

    auto lagDegrees = [&](double hz) {
        FilterRig rig(c.rate);
        rig.settings.filterFreq = c.freq;
        rig.settings.filterMove = c.move;
        rig.settings.filterRate = c.filterRate;
        rig.moment.barQuarters = c.barQuarters;
        rig.moment.ppq = c.ppq;
        rig.moment.kickLevel = c.kick;
        const int length = settle + measure;
        std::vector<float> left(static_cast<std::size_t>(length)), right(static_cast<std::size_t>(length));
        for (int n = 0; n < length; ++n)
        {
            left[static_cast<std::size_t>(n)] = c.amplitude * static_cast<float>(std::sin(2.0 * kPi * hz * n / c.rate));
            right[static_cast<std::size_t>(n)] = c.amplitude * static_cast<float>(std::cos(2.0 * kPi * hz * n / c.rate));
        }
        const std::vector<float> input = left;
        rig.render(left, right);
        const double expectedDisplay = std::clamp(std::log(c.expectedHz / 50.0) / std::log(12000.0 / 50.0), 0.0, 1.0);
        EXPECT_NEAR(rig.filter->display, expectedDisplay, 1e-5);
        const std::complex<double> ratio = toneAt(left.data() + settle, measure, hz, c.rate)
                                           / toneAt(input.data() + settle, measure, hz, c.rate);
        return -std::arg(ratio) * 180.0 / kPi;
    };

    // Lags on a grid of +-1/12 octave around the expected cutoff; find where they pass 90 degrees.
    double previousHz = 0.0, previousLag = 0.0, measuredHz = 0.0;
    for (int k = -2; k <= 2; ++k)
    {
        const double hz = c.expectedHz * std::exp2(k / 24.0);
        const double lag = lagDegrees(hz);
        if (k > -2 && previousLag < 90.0 && lag >= 90.0)
        {
            const double f = (90.0 - previousLag) / (lag - previousLag);
            measuredHz = previousHz * std::pow(hz / previousHz, f);
        }
        previousHz = hz;
        previousLag = lag;
    }
    EXPECT_NEAR(measuredHz / c.expectedHz, 1.0, 5e-4) << measuredHz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(
    WorkedPoints, FilterCutoff,
    ::testing::Values(
        CutoffCase{"HalfFreq", 48000.0, 0.5f, 0.0f, 4, 4.0f, 0.0, 0.0f, 0.5f, kBaseAtHalf},
        CutoffCase{"HalfFreqAt44k1", 44100.0, 0.5f, 0.0f, 4, 4.0f, 0.0, 0.0f, 0.5f, kBaseAtHalf},
        CutoffCase{"LowestFreq", 48000.0, 0.0f, 0.0f, 4, 4.0f, 0.0, 0.0f, 0.5f, 200.0},
        CutoffCase{"HighestFreq", 48000.0, 1.0f, 0.0f, 4, 4.0f, 0.0, 0.0f, 0.5f, 4000.0},
        CutoffCase{"KickPullsDownOneAndAHalfOctaves", 48000.0, 0.5f, 0.0f, 4, 4.0f, 0.0, 1.0f, 0.5f,
                   kBaseAtHalf / std::exp2(1.5)},
        CutoffCase{"MoveFourBarsAtTheStart", 48000.0, 0.5f, 1.0f, 4, 4.0f, 0.0, 0.0f, 0.5f, kBaseAtHalf / 4.0},
        CutoffCase{"MoveFourBarsAQuarterIn", 48000.0, 0.5f, 1.0f, 4, 4.0f, 4.0, 0.0f, 0.5f, kBaseAtHalf},
        CutoffCase{"MoveFourBarsHalfWay", 48000.0, 0.5f, 1.0f, 4, 4.0f, 8.0, 0.0f, 0.5f, kBaseAtHalf * 4.0},
        CutoffCase{"HalfMoveQuarterBarOfThreeFour", 48000.0, 0.5f, 0.5f, 0, 3.0f, 0.375, 0.0f, 0.5f, kBaseAtHalf * 2.0},
        CutoffCase{"EnvelopeLoudOpensThreeOctaves", 48000.0, 0.5f, -1.0f, 4, 4.0f, 0.0, 0.0f, 0.9f, kBaseAtHalf * 8.0},
        CutoffCase{"EnvelopeQuietLeavesTheBase", 48000.0, 0.5f, -1.0f, 4, 4.0f, 0.0, 0.0f, 0.005f, kBaseAtHalf},
        CutoffCase{"NeverBelow40Hz", 48000.0, 0.0f, 1.0f, 4, 4.0f, 0.0, 1.0f, 0.5f, 40.0},
        CutoffCase{"NeverAbove045OfTheRate", 32000.0, 1.0f, 1.0f, 4, 4.0f, 8.0, 0.0f, 0.5f, 14400.0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct KindCase
{
    const char* name;
    int filterType;
};

void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

class FilterKind : public ::testing::TestWithParam<KindCase>
{
};

// The shape of each kind, measured from noise (cross spectrum over input spectrum), against the
// analog prototypes at the prewarped cutoff with Q 2.2: low 1/D, band (jW/Q)/D plus 0.04 of the
// low pass, high -W^2/D, with D = 1 - W^2 + jW/Q. The level match brings the output back to the
// loudness of the input.
TEST_P(FilterKind, ResponseHasTheShapeOfItsKindAndTheLoudnessOfTheInput)
{
    const KindCase c = GetParam();
    const double rate = 48000.0;
    FilterRig rig(rate);
    rig.settings.filterFreq = 0.5f;
    rig.settings.filterType = c.filterType;

    const int length = 6 * 48000;
    const std::vector<float> inLeft = cskl::test::noise(length, 17u, 0.3f), inRight = cskl::test::noise(length, 18u, 0.3f);
    std::vector<float> left = inLeft, right = inRight;
    rig.render(left, right);

    const int settle = 2 * 48000;
    const int segment = 16384;
    auto measured = [&](double hz) {
        std::complex<double> cross = 0.0;
        double power = 0.0;
        for (int start = settle; start + segment <= length; start += segment / 2)
        {
            const auto x = toneAt(inLeft.data() + start, segment, hz, rate);
            const auto y = toneAt(left.data() + start, segment, hz, rate);
            cross += y * std::conj(x);
            power += std::norm(x);
        }
        return std::abs(cross / power);
    };
    const double g = std::tan(kPi * kBaseAtHalf / rate);
    auto model = [&](double hz) {
        const double w = std::tan(kPi * hz / rate) / g;
        const std::complex<double> j(0.0, 1.0);
        const std::complex<double> d = 1.0 - w * w + j * w / 2.2;
        if (c.filterType < 1)
            return std::abs(1.0 / d);
        if (c.filterType == 1)
            return std::abs((j * w / 2.2) / d + 0.04 / d);
        return std::abs(-w * w / d);
    };

    const double reference = measured(kBaseAtHalf) / model(kBaseAtHalf);
    for (const double hz : {100.0, 250.0, 500.0, 1600.0, 3200.0, 8000.0})
    {
        const double expectedDb = 20.0 * std::log10(model(hz));
        if (expectedDb < -45.0)
            continue;
        EXPECT_NEAR(20.0 * std::log10(measured(hz) / reference), expectedDb, 0.3) << hz << " Hz";
    }

    const double inRms = cskl::test::rms(inLeft.data() + settle, length - settle);
    const double outRms = cskl::test::rms(left.data() + settle, length - settle);
    EXPECT_NEAR(20.0 * std::log10(outRms / inRms), 0.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FilterKind,
                         ::testing::Values(KindCase{"LowPass", 0}, KindCase{"BandPass", 1}, KindCase{"HighPass", 2},
                                           KindCase{"BelowRangeIsLowPass", -3}, KindCase{"AboveRangeIsHighPass", 9}),
                         [](const auto& info) { return std::string(info.param.name); });

// Low pass to high pass while a tone at the cutoff plays: the kinds glide over 50 ms, so the
// output never steps (the tone's own slope bounds every sample-to-sample change), and afterwards
// the high pass leads the tone by 90 degrees where the low pass lagged it by 90.
TEST(FilterKindChange, GlidesWithoutAClick)
{
    const double rate = 48000.0;
    FilterRig rig(rate);
    rig.settings.filterFreq = 0.5f;
    const int length = 3 * 48000, switchAt = 48000;
    const std::vector<float> input = cskl::test::sine(length, kBaseAtHalf, rate, 0.3f);
    std::vector<float> left = input, right = input;
    rig.render(left, right, 0.0, [&](std::size_t done) {
        if (static_cast<int>(done) == switchAt)
            rig.settings.filterType = 2;
    });

    auto largestStep = [&](int from, int to) {
        float step = 0.0f;
        for (int n = from; n < to; ++n)
            step = std::max(step, std::fabs(left[static_cast<std::size_t>(n)] - left[static_cast<std::size_t>(n - 1)]));
        return step;
    };
    const float steady = largestStep(switchAt - 4800, switchAt);
    EXPECT_LE(largestStep(switchAt, switchAt + 4800), 1.1f * steady); // a hard switch would step 17 times that

    auto phaseDegrees = [&](int from) {
        const auto ratio = toneAt(left.data() + from, 24000, kBaseAtHalf, rate) / toneAt(input.data() + from, 24000, kBaseAtHalf, rate);
        return std::arg(ratio) * 180.0 / kPi;
    };
    EXPECT_NEAR(phaseDegrees(switchAt - 24000), -90.0, 0.5);
    EXPECT_NEAR(phaseDegrees(length - 24000), 90.0, 0.5);
}

// ---------------------------------------------------------------------------------------------

struct SweepCase
{
    const char* name;
    int filterRate;
    float barQuarters;
    double bpm;
    double periodSeconds; // one sweep cycle
};

void PrintTo(const SweepCase& c, std::ostream* os)
{
    *os << c.name;
}

class FilterMoveSweep : public ::testing::TestWithParam<SweepCase>
{
};

// Move 1 while the song plays: the cutoff runs a full cosine between 2 octaves below and 2 octaves
// above the base, lowest at the start of each cycle, once per rate's bar length.
TEST_P(FilterMoveSweep, CutoffSweepsFourOctavesOncePerCycle)
{
    const SweepCase c = GetParam();
    FilterRig rig;
    rig.settings.filterFreq = 0.5f;
    rig.settings.filterMove = 1.0f;
    rig.settings.filterRate = c.filterRate;
    rig.moment.barQuarters = c.barQuarters;

    const int length = static_cast<int>(2.0 * c.periodSeconds * 48000.0);
    std::vector<float> left = cskl::test::noise(length, 2u, 0.1f), right = left;
    double worst = 0.0;
    rig.render(left, right, c.bpm, [&](std::size_t done) {
        const double seconds = static_cast<double>(done - kSubBlock) / 48000.0; // the call's start
        const double phase = seconds / c.periodSeconds;
        const double octaves = -2.0 * std::cos(2.0 * kPi * phase);
        const double expected = kBaseAtHalf * std::exp2(octaves);
        worst = std::max(worst, std::fabs(cutoffOfDisplay(rig.filter->display) / expected - 1.0));
    });
    EXPECT_LT(worst, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Rates, FilterMoveSweep,
                         ::testing::Values(SweepCase{"FourBarsAt120", 4, 4.0f, 120.0, 8.0},
                                           SweepCase{"OneBarOfThreeFourAt90", 2, 3.0f, 90.0, 2.0},
                                           SweepCase{"QuarterBarAt150", 0, 4.0f, 150.0, 0.4},
                                           SweepCase{"ThirtyTwoBarsAt240", 7, 4.0f, 240.0, 32.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Move -1: a loud passage opens the cutoff by up to 3 octaves with a 5 ms attack and closes it with
// a 150 ms release; quiet input (below -42 dB) leaves the base cutoff.
TEST(FilterMoveEnvelope, LoudInputOpensTheCutoffWithFiveMsAttackAndA150MsRelease)
{
    const double rate = 48000.0;
    FilterRig rig(rate);
    rig.settings.filterFreq = 0.5f;
    rig.settings.filterMove = -1.0f;

    const int quietEnd = 9600, loudEnd = 24000, length = 72000;
    std::vector<float> left(static_cast<std::size_t>(length), 0.0f);
    for (int n = 0; n < loudEnd; ++n)
        left[static_cast<std::size_t>(n)] = (n % 2 == 0 ? 1.0f : -1.0f) * (n < quietEnd ? 0.005f : 0.6f);
    std::vector<float> right = left;

    // The envelope the call starts with (an exact exponential at whole sub-blocks) sets the opening.
    auto expectedOctaves = [&](int n) {
        double envelope;
        if (n <= quietEnd)
            envelope = 0.005 * (1.0 - std::exp(-n / (0.005 * rate)));
        else if (n <= loudEnd)
            envelope = 0.6 - (0.6 - 0.005) * std::exp(-(n - quietEnd) / (0.005 * rate));
        else
            envelope = 0.6 * std::exp(-(n - loudEnd) / (0.15 * rate));
        return std::clamp((20.0 * std::log10(envelope + 1e-9) + 42.0) / 36.0, 0.0, 1.0) * 3.0;
    };

    double worst = 0.0;
    std::vector<double> opening(static_cast<std::size_t>(length / kSubBlock));
    rig.render(left, right, 0.0, [&](std::size_t done) {
        const int start = static_cast<int>(done) - kSubBlock;
        const double octaves = std::log2(cutoffOfDisplay(rig.filter->display) / kBaseAtHalf);
        opening[static_cast<std::size_t>(start / kSubBlock)] = octaves;
        if (start > kSubBlock && std::abs(start - loudEnd) > kSubBlock) // the attack of one whole block apart
            worst = std::max(worst, std::fabs(octaves - expectedOctaves(start)));
    });
    EXPECT_LT(worst, 2e-3);

    auto openingAt = [&](double seconds) { return opening[static_cast<std::size_t>(seconds * rate / kSubBlock)]; };
    EXPECT_NEAR(openingAt(0.19), 0.0, 1e-6);                 // -46 dB: nothing opens
    EXPECT_GT(openingAt(0.2 + 0.002), 2.0);                  // 2 ms into the loud passage
    EXPECT_NEAR(openingAt(0.2 + 0.015), 3.0, 1e-6);          // fully open
    EXPECT_NEAR(openingAt(0.5 + 0.7), 0.0, 1e-6);            // -42 dB passed after 0.65 s
}

// ---------------------------------------------------------------------------------------------

// Kaputt throws a cutoff jump on a share 0.6 * K of the beats, uniform within +-1.5 octaves, drawn
// by hash of the seed and the beat, and reached with a 30 ms smoothing. K 0 never jumps.
TEST(FilterBeatJumps, LandOnSixtyPercentOfTheBeatsAtFullKaputtAndNeverWithout)
{
    const std::uint32_t seed = 1234u;
    for (const float kaputt : {1.0f, 0.0f})
    {
        FilterRig rig;
        rig.settings.filterFreq = 0.5f;
        rig.moment.kaputt = kaputt;
        rig.moment.seed = static_cast<int>(seed);
        const int beats = 250, hold = 9600; // each beat held for 0.2 s, 300 sub-blocks
        std::vector<float> left(static_cast<std::size_t>(hold), 0.0f), right = left;
        auto heardOctaves = [&] { return std::log2(cutoffOfDisplay(rig.filter->display) / kBaseAtHalf); };

        int jumps = 0;
        double worst = 0.0, lowest = 0.0, highest = 0.0, previous = 0.0;
        for (int beat = 0; beat < beats; ++beat)
        {
            rig.moment.ppq = beat + 0.5;
            const bool jumpsHere = pln::hash01(seed, 0xF17u, beat) < 0.6 * kaputt;
            const double target = jumpsHere ? (2.0 * pln::hash01(seed, 0xF18u, beat) - 1.0) * 1.5 : 0.0;
            int calls = 0;
            rig.render(left, right, 0.0, [&](std::size_t) {
                if (++calls == 45) // 30 ms: one time constant of the smoothing
                    worst = std::max(worst, std::fabs(heardOctaves() - (target + (previous - target) * std::exp(-1.0))));
            });
            const double heard = heardOctaves(); // 0.2 s: 6.67 time constants
            worst = std::max(worst, std::fabs(heard - (target + (previous - target) * std::exp(-9600.0 / 1440.0))));
            jumps += std::fabs(target) > 0.0 ? 1 : 0;
            lowest = std::min(lowest, heard);
            highest = std::max(highest, heard);
            previous = heard;
        }
        EXPECT_LT(worst, 1e-4) << "kaputt " << kaputt;
        if (kaputt > 0.0f)
        {
            EXPECT_NEAR(jumps / static_cast<double>(beats), 0.6, 0.09);
            EXPECT_LT(lowest, -1.2);
            EXPECT_GT(highest, 1.2);
            EXPECT_GE(lowest, -1.5);
            EXPECT_LE(highest, 1.5);
        }
        else
        {
            EXPECT_EQ(jumps, 0);
            EXPECT_GT(lowest, -1e-6);
            EXPECT_LT(highest, 1e-6);
        }
    }
}

// ---------------------------------------------------------------------------------------------

TEST(FilterModule, AnySettingAndAnySubBlockStaysFiniteWithoutAllocation)
{
    FilterRig rig;
    std::mt19937 random(31u);
    const float freqs[] = {0.0f, 0.5f, 1.0f, -4.0f, 9.0f};
    const float moves[] = {-1.0f, 0.0f, 1.0f, -30.0f, 30.0f};
    const int rates[] = {-3, 0, 4, 7, 12};
    const int types[] = {-2, 0, 1, 2, 6};
    const float unitValues[] = {0.0f, 0.5f, 1.0f};
    const float barQuarters[] = {0.0625f, 1.0f, 4.0f, 16.0f};

    pln::test::expectFiniteStreamWithoutAllocation(
        random, 240000, 7u, 8u,
        [&] {
            rig.settings.filterFreq = freqs[random() % 5];
            rig.settings.filterMove = moves[random() % 5];
            rig.settings.filterRate = rates[random() % 5];
            rig.settings.filterType = types[random() % 5];
            rig.moment.kaputt = unitValues[random() % 3];
            rig.moment.kickLevel = unitValues[random() % 3];
            rig.moment.barQuarters = barQuarters[random() % 4];
            rig.moment.seed = static_cast<int>(random());
            rig.moment.ppq = random() % 7 == 0 ? -1e12 : rig.moment.ppq;
        },
        [&](float* left, float* right, int count, float levelStart, float levelEnd) {
            rig.moment.ppq += count / 2000.0;
            rig.run(left, right, count, levelStart, levelEnd);
            return std::isfinite(rig.filter->display);
        });
}

} // namespace
