#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Settings.h"
#include "pellonar/engine/SquashModule.h"

#include "RobustnessRounds.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace
{

// The squash tables by kind Opto, FET, Tube, typed in again for the expectations.
constexpr double kRatio[3] = {2.0, 2.0, 1.5};
constexpr double kRatioRange[3] = {5.0, 18.0, 7.0};
constexpr double kKnee[3] = {12.0, 4.0, 18.0};

double lerpTable(const double (&table)[3], double g)
{
    g = std::clamp(g, 0.0, 2.0);
    const int i = g >= 1.0 ? 1 : 0;
    return table[i] + (table[i + 1] - table[i]) * (g - i);
}

// The static gain reduction in dB at a steady peak level.
double staticReduction(double kind, double amount, double kaputt, double levelDb)
{
    const double ratio = lerpTable(kRatio, kind) + amount * lerpTable(kRatioRange, kind) + 30.0 * kaputt;
    const double slope = 1.0 - 1.0 / ratio;
    const double knee = lerpTable(kKnee, kind);
    const double threshold = -8.0 - 30.0 * amount - 8.0 * kaputt;
    const double tubeShare = std::clamp(kind - 1.0, 0.0, 1.0);
    const double over = levelDb - threshold;
    if (over <= -knee / 2.0)
        return 0.0;
    const double s = (1.0 + tubeShare * std::clamp(over / 24.0, -0.5, 0.6)) * slope;
    return over >= knee / 2.0 ? over * s : s * (over + knee / 2.0) * (over + knee / 2.0) / (2.0 * knee);
}

double toDb(double gain)
{
    return 20.0 * std::log10(gain);
}

// A square wave: its peak level never moves, so the detector settles on one reduction.
std::vector<float> square(int length, int halfPeriod, float amplitude)
{
    std::vector<float> v(static_cast<std::size_t>(length));
    for (int n = 0; n < length; ++n)
        v[static_cast<std::size_t>(n)] = (n / halfPeriod) % 2 == 0 ? amplitude : -amplitude;
    return v;
}

std::unique_ptr<pln::SquashState> preparedSquash(double sampleRate)
{
    auto squash = std::make_unique<pln::SquashState>();
    squash->prepare(sampleRate);
    return squash;
}

pln::Settings squashSettings(int kind, float amount, float pump)
{
    pln::Settings s;
    s.squashType = kind;
    s.squashAmount = amount;
    s.squashPump = pump;
    return s;
}

void render(pln::SquashState& squash, const pln::Settings& settings, const pln::Moment& moment, float* left,
            float* right, int length, const std::function<void(int start)>& afterCall = {})
{
    for (int pos = 0; pos < length; pos += 32)
    {
        const int n = std::min(32, length - pos);
        squash.run(settings, left + pos, right + pos, n, moment, 1.0f, 1.0f);
        if (afterCall)
            afterCall(pos);
    }
}

// ---------------------------------------------------------------------------------------------
// The character of each kind

struct CharacterCase
{
    const char* name;
    float kind, amount, pump, kaputt;
    float ratio, thresholdDb, kneeDb, attackMs, releaseMs, longReleaseMs, driveDb, saturation, bias;

    friend std::ostream& operator<<(std::ostream& out, const CharacterCase& c) { return out << c.name; }
};

class SquashCharacter : public ::testing::TestWithParam<CharacterCase>
{
};

TEST_P(SquashCharacter, DerivedConstantsAtTheWorkedSettings)
{
    const auto c = GetParam();
    const auto got = pln::squashCharacter(c.kind, c.amount, c.pump, c.kaputt);
    EXPECT_NEAR(got.ratio, c.ratio, 1e-4);
    EXPECT_NEAR(got.slope, 1.0 - 1.0 / c.ratio, 1e-6);
    EXPECT_NEAR(got.thresholdDb, c.thresholdDb, 1e-4);
    EXPECT_NEAR(got.kneeDb, c.kneeDb, 1e-4);
    EXPECT_NEAR(got.attackMs, c.attackMs, 1e-4);
    EXPECT_NEAR(got.releaseMs, c.releaseMs, 1e-3);
    EXPECT_NEAR(got.longReleaseMs, c.longReleaseMs, 1e-3);
    EXPECT_NEAR(got.driveDb, c.driveDb, 1e-4);
    EXPECT_NEAR(got.saturation, c.saturation, 1e-6);
    EXPECT_NEAR(got.bias, c.bias, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedSettings, SquashCharacter,
    ::testing::Values(
        // FET at full amount and pump: ratio 20, threshold -38 dB, knee 4 dB, 0.08 ms, 35 ms, 6 dB of drive.
        CharacterCase{"FetFull", 1.0f, 1.0f, 1.0f, 0.0f, 20.0f, -38.0f, 4.0f, 0.08f, 35.0f, 35.0f, 6.0f, 1.0f, 0.0f},
        // Opto at pump 0: 12 ms attack, 500 ms release, 1250 ms from deep reduction.
        CharacterCase{"OptoSlow", 0.0f, 0.4f, 0.0f, 0.0f, 4.0f, -20.0f, 12.0f, 12.0f, 500.0f, 1250.0f, 0.0f, 0.0f, 0.0f},
        // Kaputt 1 on the same Opto: ratio +30, threshold -8 dB, drive +10 dB, attack x0.3, release x0.5.
        CharacterCase{"OptoSlowKaputt", 0.0f, 0.4f, 0.0f, 1.0f, 34.0f, -28.0f, 12.0f, 3.6f, 250.0f, 625.0f, 10.0f, 1.0f, 0.0f},
        // Tube half way: ratio 1.5 + 3.5, drive (0.35 + 0.3) x 9 dB, bias 0.3.
        CharacterCase{"TubeHalf", 2.0f, 0.5f, 0.5f, 0.0f, 5.0f, -23.0f, 18.0f, 12.0f, 285.0f, 285.0f, 5.85f, 0.975f, 0.3f},
        // Half way between Opto and FET every table is read half way.
        CharacterCase{"OptoFetBlend", 0.5f, 1.0f, 0.0f, 0.0f, 13.5f, -38.0f, 8.0f, 7.5f, 400.0f, 700.0f, 3.0f, 0.5f, 0.0f},
        // FET fast at full kaputt: the shortest attack and release within the ranges.
        CharacterCase{"FetKaputt", 1.0f, 1.0f, 1.0f, 1.0f, 50.0f, -46.0f, 4.0f, 0.024f, 17.5f, 17.5f, 16.0f, 1.0f, 0.0f}));

// ---------------------------------------------------------------------------------------------
// Gain reduction

struct CurveCase
{
    int kind;
    float amount;
    float kaputt;
    double levelDb; // steady peak level of the square wave

    friend std::ostream& operator<<(std::ostream& out, const CurveCase& c)
    {
        return out << "kind " << c.kind << ", amount " << c.amount << ", kaputt " << c.kaputt << ", " << c.levelDb << " dB";
    }
};

class SquashCurve : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P(SquashCurve, ASteadyLevelSettlesOnTheStaticReduction)
{
    const auto c = GetParam();
    const double sr = 48000.0;
    auto squash = preparedSquash(sr);
    pln::Moment moment;
    moment.kaputt = c.kaputt;
    const auto settings = squashSettings(c.kind, c.amount, 0.5f);

    const int length = 48000;
    auto left = square(length, 24, static_cast<float>(std::pow(10.0, c.levelDb / 20.0)));
    auto right = left;
    render(*squash, settings, moment, left.data(), right.data(), length);

    const double expected = staticReduction(c.kind, c.amount, c.kaputt, c.levelDb);
    EXPECT_NEAR(squash->display, expected, 0.01 + 0.001 * expected);
}

INSTANTIATE_TEST_SUITE_P(Curve, SquashCurve,
                         ::testing::Values(CurveCase{1, 1.0f, 0.0f, -6.0206}, // 30.4 dB
                                           CurveCase{1, 1.0f, 0.0f, -38.0},   // in the knee: 0.475 dB
                                           CurveCase{1, 1.0f, 0.0f, -41.0},   // below the knee
                                           CurveCase{0, 0.5f, 0.0f, -6.0206}, // 13.2 dB
                                           CurveCase{0, 0.5f, 0.0f, -25.0},   // Opto's wide knee
                                           CurveCase{2, 1.0f, 0.0f, -6.0206}, // Tube bends harder: 45.2 dB
                                           CurveCase{2, 0.2f, 0.0f, -20.0},   // Tube in its knee, softened
                                           CurveCase{1, 0.0f, 1.0f, -6.0206}, // kaputt: ratio 32 at -16 dB
                                           CurveCase{0, 0.0f, 0.0f, -60.0})); // far below: nothing

TEST(SquashLoudSine, AFetAtFullAmountPullsAHalfScaleSineDownByItsStaticReduction)
{
    const double sr = 48000.0;
    auto squash = preparedSquash(sr);
    const pln::Moment moment;
    const auto settings = squashSettings(1, 1.0f, 1.0f);

    // 1 kHz at half scale: the peak sits 32 dB over the -38 dB threshold.
    const int length = 96000;
    const auto input = cskl::test::sine(length, 1000.0, sr, 0.5f);
    auto left = input;
    auto right = input;
    render(*squash, settings, moment, left.data(), right.data(), length);

    const double expected = staticReduction(1, 1.0, 0.0, toDb(0.5)); // 30.4 dB
    EXPECT_GT(squash->display, 0.0f);
    EXPECT_NEAR(squash->display, expected, 1.0);

    // The level match brings back at most 24 dB, so the output stays about 6.4 dB down.
    const int tail = 24000;
    const double outDb = toDb(cskl::test::rms(left.data() + length - tail, tail) / cskl::test::rms(input.data() + length - tail, tail));
    EXPECT_NEAR(outDb, -expected + 24.0, 1.0);
}

TEST(SquashLoudSine, WhenTheReductionIsWithinTheMatchRangeTheOutputComesBackToTheInputLevel)
{
    const double sr = 44100.0;
    auto squash = preparedSquash(sr);
    const pln::Moment moment;
    const auto settings = squashSettings(1, 0.5f, 1.0f);

    const int length = 132300;
    const auto input = cskl::test::sine(length, 441.0, sr, 0.5f);
    auto left = input;
    auto right = input;
    render(*squash, settings, moment, left.data(), right.data(), length);

    EXPECT_NEAR(squash->display, staticReduction(1, 0.5, 0.0, toDb(0.5)), 1.0); // about 15.4 dB
    const int tail = 22050;
    EXPECT_NEAR(toDb(cskl::test::rms(left.data() + length - tail, tail) / cskl::test::rms(input.data() + length - tail, tail)),
                0.0, 0.5);
}

TEST(SquashRelease, FromDeepReductionOptoReleasesOnItsLongReleaseAndFetOnItsRelease)
{
    // After a loud passage the reduction falls toward 0; 12 dB and deeper use the long release.
    struct Case
    {
        int kind;
        double releaseMs; // the time constant in force while the reduction is 12 dB or more
    };
    for (const Case c : {Case{0, 1250.0}, Case{1, 300.0}})
    {
        const double sr = 48000.0;
        auto squash = preparedSquash(sr);
        const pln::Moment moment;
        const auto settings = squashSettings(c.kind, 1.0f, 0.0f);
        const int loud = 96000;
        auto left = square(loud, 24, 1.0f);
        auto right = left;
        render(*squash, settings, moment, left.data(), right.data(), loud);
        const double start = squash->display;
        ASSERT_GT(start, 24.0);

        std::vector<float> quiet(4800, 0.0f), quietRight(4800, 0.0f);
        render(*squash, settings, moment, quiet.data(), quietRight.data(), 4800);
        // 100 ms of silence: r is 0, so the reduction decays by exp(-0.1 s / T).
        EXPECT_NEAR(squash->display, start * std::exp(-0.1 / (c.releaseMs / 1000.0)), 0.02 * start) << c.kind;
    }
}

// ---------------------------------------------------------------------------------------------
// Kind glide

TEST(SquashKindGlide, OptoToTubeGlidesThroughFetOverSixteenHundredthsOfASecond)
{
    const double sr = 48000.0;
    auto squash = preparedSquash(sr);
    const pln::Moment moment;
    auto settings = squashSettings(0, 1.0f, 1.0f);
    const double levelDb = toDb(0.5);

    const int settle = 24000;
    auto left = square(settle, 24, 0.5f);
    auto right = left;
    render(*squash, settings, moment, left.data(), right.data(), settle);
    EXPECT_NEAR(squash->display, staticReduction(0, 1.0, 0.0, levelDb), 0.02);

    settings.squashType = 2;
    const int glide = 14400; // 300 ms
    left = square(glide, 24, 0.5f);
    right = left;
    int call = 0;
    std::vector<double> displays;
    render(*squash, settings, moment, left.data(), right.data(), glide, [&](int) {
        ++call;
        const double kind = std::min(2.0, call * 32.0 / (0.08 * sr)); // 1/120 of a step per call
        const double expected = staticReduction(kind, 1.0, 0.0, levelDb);
        // The reduction follows the gliding curve behind its attack of at most 6 ms.
        ASSERT_NEAR(squash->display, expected, 1.5) << "call " << call << ", kind " << kind;
        displays.push_back(squash->display);
    });

    const double opto = staticReduction(0, 1.0, 0.0, levelDb);
    const double fet = staticReduction(1, 1.0, 0.0, levelDb);
    const double tube = staticReduction(2, 1.0, 0.0, levelDb);
    EXPECT_GT(displays[59], opto + 1.0);  // 40 ms in: half way to FET, not switched
    EXPECT_NEAR(displays[119], fet, 0.5); // 80 ms in: FET
    EXPECT_LT(displays[179], tube - 3.0); // 120 ms in: still on the way to Tube
    EXPECT_NEAR(displays.back(), tube, 0.05);
    for (std::size_t i = 1; i < displays.size(); ++i)
        ASSERT_LT(std::abs(displays[i] - displays[i - 1]), 0.6) << "call " << i; // no jump anywhere
}

TEST(SquashKindGlide, AfterAResetOrAWakeUpTheChosenKindHoldsAtOnce)
{
    const double sr = 48000.0;
    auto squash = preparedSquash(sr);
    const pln::Moment moment;
    std::vector<float> left = square(3200, 24, 0.5f), right = left;
    render(*squash, squashSettings(0, 1.0f, 1.0f), moment, left.data(), right.data(), 3200);

    for (const int kind : {2, 1, 0})
    {
        squash->run(squashSettings(kind, 1.0f, 1.0f), left.data(), right.data(), 32, moment, 0.0f, 0.0f); // asleep
        squash->run(squashSettings(kind, 1.0f, 1.0f), left.data(), right.data(), 32, moment, 1.0f, 1.0f);
        EXPECT_EQ(squash->kind, static_cast<float>(kind));
        squash->reset();
        squash->run(squashSettings(2 - kind, 1.0f, 1.0f), left.data(), right.data(), 0, moment, 1.0f, 1.0f);
        EXPECT_EQ(squash->kind, static_cast<float>(2 - kind));
    }
}

// ---------------------------------------------------------------------------------------------
// Silence, the crossfade and robustness

TEST(SquashSilence, SilenceAfterLoudInputDiesAwayInEveryKind)
{
    for (const int kind : {0, 1, 2})
    {
        auto squash = preparedSquash(48000.0);
        pln::Moment moment;
        moment.kaputt = 0.5f;
        const auto settings = squashSettings(kind, 1.0f, 0.5f);
        const int loud = 24000, total = 120000;
        auto left = cskl::test::noise(total, 17, 0.9f);
        auto right = cskl::test::noise(total, 18, 0.9f);
        std::fill(left.begin() + loud, left.end(), 0.0f);
        std::fill(right.begin() + loud, right.end(), 0.0f);
        render(*squash, settings, moment, left.data(), right.data(), total);
        EXPECT_LT(cskl::test::peak(left.data() + total - 24000, 24000), 1e-9f) << kind;
        EXPECT_LT(cskl::test::peak(right.data() + total - 24000, 24000), 1e-9f) << kind;
    }

    // Silence from the start stays exactly silent (FET has no saturator bias to settle).
    auto squash = preparedSquash(48000.0);
    std::vector<float> left(48000, 0.0f), right(48000, 0.0f);
    render(*squash, squashSettings(1, 1.0f, 1.0f), pln::Moment{}, left.data(), right.data(), 48000);
    EXPECT_EQ(cskl::test::peak(left.data(), 48000), 0.0f);
    EXPECT_EQ(squash->display, 0.0f);
}

TEST(SquashCrossfade, FadingInStartsOnThePureInputAndOffLeavesTheBuffersAlone)
{
    auto squash = preparedSquash(48000.0);
    const pln::Moment moment;
    const auto settings = squashSettings(1, 1.0f, 1.0f);
    const auto input = cskl::test::noise(64, 3, 0.9f);
    auto left = input;
    auto right = input;
    squash->run(settings, left.data(), right.data(), 32, moment, 0.0f, 0.0f);
    EXPECT_EQ(left, input);
    squash->run(settings, left.data() + 32, right.data() + 32, 32, moment, 0.0f, 1.0f);
    EXPECT_EQ(left[32], input[32]);
    EXPECT_NE(left[63], input[63]);
}

TEST(SquashRobustness, AnyFiniteInputAtAnySettingStaysFiniteWithoutAllocating)
{
    const float extremes[] = {0.0f, 1.0f};
    const float amplitudes[] = {0.0f, 1e-30f, 1.0f, 1e6f, 1e15f};
    pln::test::expectFiniteRoundsWithoutAllocation<pln::SquashState>(
        1,
        [&](pln::test::RobustnessRound& r) {
            const int round = r.index;
            r.settings.squashAmount = round % 3 == 2 ? r.draw() : extremes[round % 2];
            r.settings.squashPump = round % 5 == 4 ? r.draw() : extremes[(round / 2) % 2];
            r.settings.squashType = round % 7 - 2;
            r.moment.kaputt = round % 4 == 3 ? r.draw() : extremes[(round / 3) % 2];
            pln::test::fillSquareOrNoise(r, amplitudes[round % 5]);
        },
        [](pln::Moment&, int, double) {}, // no clock: the squash does not read it
        [](const pln::SquashState& squash) {
            ASSERT_TRUE(std::isfinite(squash.display));
            ASSERT_GE(squash.display, 0.0f);
        });
}

} // namespace
