/*
 * Sweeps each approximation across its range, keeps the worst error against the standard library
 * and checks it against a fixed bound once at the end. Points where the exact result is known,
 * such as 0 or 1, are compared for equality instead.
 */
#include "pellonar/engine/ApproxMath.h"
#include "pellonar/engine/SignalHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

// The inline exponentials and logarithms against the library over their whole ranges.

TEST(ApproxMath, ExpNegativeIsWithinTwoUlps)
{
    double worst = 0.0;
    for (int i = 0; i <= 400000; ++i)
    {
        // The small offset, which repeats every seven steps, keeps the arguments off a regular
        // grid.
        const double x = -40.0 * i / 400000.0 - 1e-7 * (i % 7);
        const double exact = std::exp(x);
        worst = std::max(worst, std::abs(pln::approx::expNegative(x) - exact) / exact);
    }
    EXPECT_LT(worst, 4e-16);
    EXPECT_EQ(pln::approx::expNegative(0.0), 1.0);
}

TEST(ApproxMath, Log1pUnitIsWithinItsAbsoluteBound)
{
    double worst = 0.0;
    for (int i = 0; i <= 400000; ++i)
    {
        // The last step gives exactly 1, so the closed end of the range is tested too.
        const double z = i / 400000.0 + (i % 5) * 1e-9;
        const double zz = std::min(z, 1.0);
        worst = std::max(worst, std::abs(pln::approx::log1pUnit(zz) - std::log1p(zz)));
    }
    EXPECT_LT(worst, 2.5e-16);
    EXPECT_EQ(pln::approx::log1pUnit(0.0), 0.0);
}

TEST(ApproxMath, TanhIntegralMatchesTheLibraryForm)
{
    double worst = 0.0;
    for (int i = -400000; i <= 400000; ++i)
    {
        const double v = 25.0 * i / 400000.0;
        const double a = std::abs(v);
        // This is ln(cosh v), written so that a large |v| cannot overflow cosh.
        const double exact = a + std::log1p(std::exp(-2.0 * a)) - std::numbers::ln2;
        // Both round their sum differently once |v| is large: the bound grows with its ulp.
        worst = std::max(worst, std::abs(pln::tanhIntegral(v) - exact) / (7e-16 + 2.3e-16 * a));
    }
    EXPECT_LT(worst, 1.0);
    EXPECT_EQ(pln::tanhIntegral(0.0), 0.0);
}

TEST(ApproxMath, Log2PositiveIsWithinItsAbsoluteBound)
{
    double worst = 0.0;
    // Multiplying spaces the points evenly in log2, so small and large values are tested equally
    // densely.
    for (float x = 1e-9f; x < 1e6f; x *= 1.0001f)
        worst = std::max(worst, std::abs(static_cast<double>(pln::approx::log2Positive(x)) - std::log2(static_cast<double>(x))));
    EXPECT_LT(worst, 2e-6); // float result: a few ulps of values up to |30|
    EXPECT_EQ(pln::approx::log2Positive(1.0f), 0.0f);
}

TEST(ApproxMath, Exp2NonPositiveIsWithinItsRelativeBound)
{
    double worst = 0.0;
    for (int i = 0; i <= 400000; ++i)
    {
        const float x = -120.0f * static_cast<float>(i) / 400000.0f;
        const double exact = std::exp2(static_cast<double>(x));
        worst = std::max(worst, std::abs(static_cast<double>(pln::approx::exp2NonPositive(x)) - exact) / exact);
    }
    EXPECT_LT(worst, 2e-7);
    EXPECT_EQ(pln::approx::exp2NonPositive(0.0f), 1.0f);
    // Far below the range the result stops at 2^-126, the smallest normal float.
    EXPECT_EQ(pln::approx::exp2NonPositive(-1000.0f), std::exp2(-126.0f));
}
