// The deck's inline tanh, sine and cosine stand in for the C library's; they must agree with
// it to within float rounding, or the deck would sound different from its definition.

#include "tapedeck/FastSine.h"
#include "tapedeck/FastTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

namespace bvx::test
{
namespace
{

// Distance in units of the last place of the correctly rounded value.
double ulpsBetween (float got, double exact)
{
    const auto rounded = static_cast<float> (exact);
    const float next = std::nextafter (rounded, rounded >= 0.0f ? 2.0f : -2.0f);
    const double ulp = std::abs (static_cast<double> (next) - static_cast<double> (rounded));
    return std::abs (static_cast<double> (got) - exact) / (ulp > 0.0 ? ulp : 1.0e-45);
}

struct Accuracy
{
    std::string name;
    std::function<float (float)> fast;
    std::function<double (double)> exact;
    float from, to;
    double maxUlps;      // relative to the result
    double maxAbsolute;  // for sine and cosine near their zeros, where the argument's own rounding dominates
};

std::ostream& operator<< (std::ostream& os, const Accuracy& c)
{
    return os << c.name;
}

class FastMath : public ::testing::TestWithParam<Accuracy>
{
};

TEST_P (FastMath, AgreesWithTheLibraryWithinFloatRounding)
{
    const auto& c = GetParam();
    constexpr int points = 400000;
    double worstUlps = 0.0, worstAbsolute = 0.0;
    for (int i = 0; i <= points; ++i)
    {
        const float x = c.from + (c.to - c.from) * static_cast<float> (i) / static_cast<float> (points);
        const double exact = c.exact (static_cast<double> (x));
        const float got = c.fast (x);
        ASSERT_TRUE (std::isfinite (got)) << "at " << x;
        worstAbsolute = std::max (worstAbsolute, std::abs (static_cast<double> (got) - exact));
        if (std::abs (exact) > 0.01)
            worstUlps = std::max (worstUlps, ulpsBetween (got, exact));
    }
    EXPECT_LE (worstUlps, c.maxUlps);
    EXPECT_LE (worstAbsolute, c.maxAbsolute);
}

const auto tanhFast = [] (float x) { return fastTanh (x); };
const auto tanhExact = [] (double x) { return std::tanh (x); };
const auto sinFast = [] (float x) { return fastSin (x); };
const auto sinExact = [] (double x) { return std::sin (x); };
const auto cosFast = [] (float x) { return fastCos (x); };
const auto cosExact = [] (double x) { return std::cos (x); };

INSTANTIATE_TEST_SUITE_P (
    TapeDeck, FastMath,
    ::testing::Values (Accuracy { "TanhNearZero", tanhFast, tanhExact, -0.7f, 0.7f, 2.0, 1.0e-7 },
                       Accuracy { "TanhCurve", tanhFast, tanhExact, -12.0f, 12.0f, 2.0, 1.2e-7 },
                       Accuracy { "TanhFarOut", tanhFast, tanhExact, -200.0f, 200.0f, 2.0, 1.2e-7 },
                       // The deck's arguments: phases of up to a few turns, pan angles, wow glides.
                       Accuracy { "SineFewTurns", sinFast, sinExact, -20.0f, 20.0f, 2.0, 1.0e-7 },
                       Accuracy { "CosineFewTurns", cosFast, cosExact, -20.0f, 20.0f, 2.0, 1.0e-7 },
                       Accuracy { "SineFirstTurn", sinFast, sinExact, 0.0f, 6.2831855f, 2.0, 1.0e-7 }),
    [] (const auto& info) { return info.param.name; });

TEST (FastMath, TanhIsOddAndSaturates)
{
    for (float x : { 0.001f, 0.3f, 0.625f, 0.7f, 2.0f, 8.9f })
        EXPECT_EQ (fastTanh (-x), -fastTanh (x)) << x;
    EXPECT_EQ (fastTanh (0.0f), 0.0f);
    EXPECT_EQ (fastTanh (1.0e30f), 1.0f);
    EXPECT_EQ (fastTanh (-std::numeric_limits<float>::infinity()), -1.0f);
}

TEST (FastMath, SineAndCosineStayFiniteForAbsurdArguments)
{
    for (float x : { 1.0e7f, -3.0e9f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        EXPECT_LE (std::abs (fastSin (x)), 1.0f) << x;
        EXPECT_LE (std::abs (fastCos (x)), 1.0f) << x;
    }
}

} // namespace
} // namespace bvx::test
