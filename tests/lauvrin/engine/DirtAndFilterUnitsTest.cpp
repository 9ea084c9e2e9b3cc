#include "UnitRig.h"

#include <support/Signals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace
{
using lvtest::Values;

constexpr int kDrive = 0, kCrusher = 1, kFilter = 2, kPhaser = 7, kComb = 12, kFold = 13;

TEST(CrusherUnit, FourBitsQuantiseToEighthsWithAHoldEverySample)
{
    auto unit = lvtest::prepared(kCrusher);
    // bits 4 (step 8), downsample 1 (a new hold every sample), mix 1
    const Values u { 0.0f, 0.0f, 1.0f, 0.5f };
    std::vector<float> left { 0.3f, -0.3f, 0.0625f, -0.0625f, 0.9f }, right { -0.3f, 0.3f, 0.2f, 1.0f, -0.9f };
    lvtest::runNormalised(*unit, kCrusher, left, right, u, 0, lvtest::context());
    // Halves round away from zero: ±0.0625 × 8 = ±0.5 → ±1.
    const std::vector<float> expectedLeft { 0.25f, -0.25f, 0.125f, -0.125f, 0.875f };
    const std::vector<float> expectedRight { -0.25f, 0.25f, 0.25f, 1.0f, -0.875f };
    EXPECT_EQ(left, expectedLeft);
    EXPECT_EQ(right, expectedRight);
}

TEST(CrusherUnit, DownsamplingHoldsEachTakenSampleForTheFactor)
{
    auto unit = lvtest::prepared(kCrusher);
    const Values physical { 12.0f, 4.0f, 1.0f, 0.0f }; // a new hold every fourth sample
    std::vector<float> left, right;
    for (int i = 0; i < 12; ++i)
        left.push_back(0.01f * static_cast<float>(i + 1));
    right = left;
    lvtest::run(*unit, left, right, physical, {}, 0, lvtest::context());
    // The first sample after a reset takes a hold and leaves a quarter on the counter, so the
    // next hold comes after three samples, then every four.
    const int source[12] = { 0, 0, 0, 3, 3, 3, 3, 7, 7, 7, 7, 11 };
    const float step = 2048.0f;
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(lvtest::at(left, i), std::round(0.01f * static_cast<float>(source[i] + 1) * step) / step) << i;
}

TEST(DriveUnit, SilenceStaysSilentAtAnyAsymmetry)
{
    for (const float asym : { 0.0f, 0.5f, 1.0f })
        for (const float clip : { 0.0f, 1.0f })
        {
            auto unit = lvtest::prepared(kDrive);
            std::vector<float> left(2048, 0.0f), right(2048, 0.0f);
            lvtest::runNormalised(*unit, kDrive, left, right, { 1.0f, 0.5f, asym, clip }, 0, lvtest::context());
            EXPECT_LT(cskl::test::peak(left.data(), 2048), 1e-6f) << asym << " " << clip;
            EXPECT_LT(cskl::test::peak(right.data(), 2048), 1e-6f) << asym << " " << clip;
        }
}

TEST(FoldUnit, SilenceStaysSilentWithBias)
{
    auto unit = lvtest::prepared(kFold);
    std::vector<float> left(2048, 0.0f), right(2048, 0.0f);
    lvtest::runNormalised(*unit, kFold, left, right, { 1.0f, 1.0f, 1.0f, 0.5f }, 0, lvtest::context());
    EXPECT_LT(cskl::test::peak(left.data(), 2048), 1e-6f);
}

// The trapezoidal state-variable filter matches its bilinear prototype exactly: at a frequency f,
// the low pass is 1 / (1 − Ω² + jΩk) with Ω = tan(πf/sr) / tan(πfc/sr).
double svfLowPassDb(double f, double fc, double q)
{
    const double omega = std::tan(std::numbers::pi * f / lvtest::kRate) / std::tan(std::numbers::pi * fc / lvtest::kRate);
    const std::complex<double> h = 1.0 / std::complex<double>(1.0 - omega * omega, omega / q);
    return 20.0 * std::log10(std::abs(h));
}

TEST(FilterUnit, LowPassWithoutSweepFollowsItsAnalyticResponse)
{
    const Values physical { 1000.0f, 2.0f, 1.0f, 0.0f }; // 1 kHz, Q 2, no sweep depth
    for (const double f : { 100.0, 500.0, 1000.0, 2000.0, 6000.0 })
    {
        auto unit = lvtest::prepared(kFilter);
        const int length = 48000;
        auto left = cskl::test::sine(length, f, lvtest::kRate, 0.5f);
        auto right = left;
        lvtest::run(*unit, left, right, physical, {}, 0, lvtest::context());
        const double gainDb = 20.0 * std::log10(cskl::test::rms(left.data() + 24000, 24000) / (0.5 / std::sqrt(2.0)));
        EXPECT_NEAR(gainDb, svfLowPassDb(f, 1000.0, 2.0), 0.1) << f;
    }
}

// A sweep that would take the cutoff below 20 Hz holds at 20 Hz; above 0.45 of the rate it holds
// there: the output equals that of a filter set to the limit.
TEST(FilterUnit, CutoffIsHeldBetweenTwentyHertzAndFortyFivePercentOfTheRate)
{
    const auto input = cskl::test::noise(8192, 3, 0.5f);
    for (int variant = 0; variant < 3; ++variant)
    {
        auto render = [&](float cutoff) {
            auto unit = lvtest::prepared(kFilter);
            std::vector<float> left = input, right = input;
            lvtest::run(*unit, left, right, { cutoff, 0.7f, 0.5f, 0.0f }, {}, variant, lvtest::context());
            return left;
        };
        EXPECT_EQ(render(5.0f), render(20.0f)) << variant;
        EXPECT_EQ(render(40000.0f), render(0.45f * 48000.0f)) << variant;
        EXPECT_NE(render(30.0f), render(20.0f)) << variant;
    }
}

TEST(FilterUnit, HighPassAndBandPassBlockLowFrequencies)
{
    for (const int variant : { 1, 2 })
    {
        auto unit = lvtest::prepared(kFilter);
        auto left = cskl::test::sine(48000, 30.0, lvtest::kRate, 0.5f);
        auto right = left;
        lvtest::run(*unit, left, right, { 2000.0f, 0.7f, 1.0f, 0.0f }, {}, variant, lvtest::context());
        EXPECT_LT(cskl::test::rms(left.data() + 24000, 24000), 0.5 * 0.707 * 0.05) << variant;
    }
}

TEST(CombUnit, ReadsBackOneCycleOfItsFrequency)
{
    struct Case
    {
        float normalisedFrequency;
        int delay;
    };
    for (const Case c : { Case { 0.0f, 800 }, Case { 1.0f, 40 } }) // 60 Hz and 1200 Hz at 48 kHz
    {
        auto unit = lvtest::prepared(kComb);
        auto left = cskl::test::impulse(2000);
        auto right = cskl::test::impulse(2000);
        // no drift; full mix so only the comb's output is heard
        lvtest::run(*unit, left, right, { mqe::toPhysical(kComb, 0, c.normalisedFrequency), 0.5f, 1.0f, 0.0f }, {}, 0,
                    lvtest::context());
        EXPECT_EQ(cskl::test::firstNonZero(left.data() + 1, 1999, 1e-6f) + 1, c.delay);
        // The right side is tuned 1.2 % higher: sr / (f × 1.012).
        const int rightDelay = static_cast<int>(std::ceil(48000.0 / (mqe::toPhysical(kComb, 0, c.normalisedFrequency) * 1.012)));
        const int firstRight = cskl::test::firstNonZero(right.data() + 1, 1999, 1e-6f) + 1;
        EXPECT_NEAR(firstRight, rightDelay, 1);
        EXPECT_LT(firstRight, c.delay);
    }
}

TEST(CombUnit, NegativeVariantInvertsTheFirstEcho)
{
    for (const int variant : { 0, 1 })
    {
        auto unit = lvtest::prepared(kComb);
        auto left = cskl::test::impulse(1000);
        auto right = left;
        lvtest::run(*unit, left, right, { 120.0f, 0.5f, 1.0f, 0.0f }, {}, variant, lvtest::context());
        // first echo at 400 samples, the buffer having taken tanh(1): 0.5 × tanh(1) × wet gain 0.8
        const float expected = (variant == 0 ? 1.0f : -1.0f) * 0.5f * std::tanh(1.0f) * 0.8f;
        EXPECT_NEAR(left[400], expected, 1e-6f) << variant;
    }
}

// The cascade of N first-order all-passes at a fixed centre turns the phase by N × 180° over the
// spectrum; mixed with the dry signal it cuts a notch wherever the phase passes an odd multiple of
// 180°, so 4, 6 and 8 stages give 2, 3 and 4 notches.
int countNotches(int variant)
{
    auto unit = lvtest::prepared(kPhaser);
    const int length = 8192;
    auto left = cskl::test::impulse(length, 0, 1e-3f); // small, so the tanh at the input stays linear
    auto right = left;
    lvtest::run(*unit, left, right, { 0.05f, 0.0f, 0.0f, 1000.0f }, {}, variant, lvtest::context());
    std::vector<double> db;
    for (double f = 20.0; f < 23000.0; f *= 1.01)
    {
        std::complex<double> sum;
        for (int n = 0; n < length; ++n)
            sum += static_cast<double>(lvtest::at(left, n)) * std::polar(1.0, -2.0 * std::numbers::pi * f * n / lvtest::kRate);
        db.push_back(20.0 * std::log10(std::abs(sum) / 1e-3 + 1e-12));
    }
    int notches = 0;
    for (std::size_t i = 1; i + 1 < db.size(); ++i)
        if (db[i] < db[i - 1] && db[i] <= db[i + 1] && db[i] < -20.0)
            ++notches;
    return notches;
}

TEST(PhaserUnit, StageCountFollowsTheVariant)
{
    struct Case
    {
        int variant, notches;
    };
    for (const Case c : { Case { 0, 2 }, Case { 1, 3 }, Case { 2, 4 }, Case { 7, 4 }, Case { -1, 2 } })
        EXPECT_EQ(countNotches(c.variant), c.notches) << c.variant;
}
} // namespace
