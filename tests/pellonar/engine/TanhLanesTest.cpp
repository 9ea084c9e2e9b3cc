#include "pellonar/engine/TanhLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

// The lane functions are all inlined; GCC still warns, at the end of the file, that 32-byte
// vectors would be passed differently with AVX.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{

constexpr double kEpsilon = std::numeric_limits<double>::epsilon(); // 2^-52

// The library's integral of tanh, as the saturator was first written.
double libraryIntegral(double v)
{
    const double a = std::abs(v);
    return a + std::log1p(std::exp(-2.0 * a)) - std::numbers::ln2;
}

// Every argument the saturator can meet, in groups of four: a dense sweep over -40..40 (beyond
// 20 both functions are at their end values), magnitudes spread evenly in the exponent from
// 1e-300 to 1e300 with both signs, and the edges of the ranges.
std::vector<double> arguments()
{
    std::vector<double> v;
    for (double x = -40.0; x <= 40.0; x += 0x1p-16)
        v.push_back(x);
    std::mt19937_64 random(5u);
    std::uniform_real_distribution<double> exponent(-300.0, 300.0);
    for (int i = 0; i < 500000; ++i)
    {
        const double x = std::pow(10.0, exponent(random));
        v.push_back(x);
        v.push_back(-x);
    }
    const double edges[] = {0.0, -0.0, 1e-320, -1e-320, 0.34657359027997264, 0.6931471805599453, 1.0397207708399179,
                            18.4, 20.0, 29.999999999999996, 30.0, 30.000000000000004, 1e300};
    for (double x : edges)
        v.push_back(x);
    while (v.size() % 4 != 0)
        v.push_back(1.0);
    return v;
}

} // namespace

TEST(TanhLanes, TanhStaysWithinThreeUnitsInTheLastPlaceOfTheLibrary)
{
    const std::vector<double> x = arguments();
    double worst = 0.0, worstAt = 0.0;
    for (std::size_t i = 0; i < x.size(); i += 4)
    {
        double y[4];
        pln::tanhlanes::tanhOfFour(x.data() + i, y);
        for (std::size_t k = 0; k < 4; ++k)
        {
            const double exact = std::tanh(x[i + k]);
            ASSERT_EQ(std::signbit(y[k]), std::signbit(exact)) << x[i + k];
            const double error = exact == 0.0 ? std::abs(y[k]) : std::abs(y[k] - exact) / std::abs(exact) / kEpsilon;
            if (error > worst)
            {
                worst = error;
                worstAt = x[i + k];
            }
        }
    }
    std::printf("tanh: worst relative error %.3g units of 2^-52 at %.17g\n", worst, worstAt);
    EXPECT_LE(worst, 3.0);
}

TEST(TanhLanes, TheIntegralStaysWithinTwoUnitsOfItsMagnitudeOfTheLibrary)
{
    // Absolute error in units of 2^-52 * max(1, |v|): the rounding of the sum |v| + ... - ln 2
    // alone costs half of that, in the library formula as much as here.
    const std::vector<double> x = arguments();
    double worst = 0.0, worstAt = 0.0;
    for (std::size_t i = 0; i < x.size(); i += 4)
    {
        double y[4];
        pln::tanhlanes::tanhIntegralOfFour(x.data() + i, y);
        for (std::size_t k = 0; k < 4; ++k)
        {
            const double v = x[i + k];
            const double error = std::abs(y[k] - libraryIntegral(v)) / (std::max(1.0, std::abs(v)) * kEpsilon);
            if (error > worst)
            {
                worst = error;
                worstAt = v;
            }
        }
    }
    std::printf("integral of tanh: worst error %.3g units at %.17g\n", worst, worstAt);
    EXPECT_LE(worst, 2.0);
}

TEST(TanhLanes, ZeroInfinityAndNaNComeOutAsFromTheLibrary)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double in[4] = {0.0, -0.0, inf, -inf};
    double t[4], integral[4];
    pln::tanhlanes::tanhOfFour(in, t);
    pln::tanhlanes::tanhIntegralOfFour(in, integral);
    EXPECT_EQ(t[0], 0.0);
    EXPECT_FALSE(std::signbit(t[0]));
    EXPECT_TRUE(std::signbit(t[1]));
    EXPECT_EQ(t[2], 1.0);
    EXPECT_EQ(t[3], -1.0);
    // The saturator's memory starts at 0 with an integral of exactly 0.
    EXPECT_EQ(integral[0], 0.0);
    EXPECT_EQ(integral[1], 0.0);
    EXPECT_EQ(integral[2], inf);
    EXPECT_EQ(integral[3], inf);

    const double nans[4] = {nan, -nan, nan, 1.0};
    pln::tanhlanes::tanhOfFour(nans, t);
    pln::tanhlanes::tanhIntegralOfFour(nans, integral);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_TRUE(std::isnan(t[k]));
        EXPECT_TRUE(std::isnan(integral[k]));
    }
}
