// The phaser's inline exp2 and tan stand in for the C library's; they must agree with it to within
// float rounding over the arguments the units give them, or the sweep would move.

#include "lauvrin/engine/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
// Distance in units of the last place of the correctly rounded value.
double ulpsBetween(float got, double exact)
{
    const auto rounded = static_cast<float>(exact);
    const float next = std::nextafter(rounded, rounded >= 0.0f ? 2.0f * rounded + 1.0f : 2.0f * rounded - 1.0f);
    const double ulp = std::abs(static_cast<double>(next) - static_cast<double>(rounded));
    return std::abs(static_cast<double>(got) - exact) / (ulp > 0.0 ? ulp : 1.0e-45);
}

struct Accuracy
{
    std::string name;
    std::function<float(float)> fast;
    std::function<double(double)> exact;
    float from, to;
    double maxUlps;
};

TEST(LauvrinFastMath, AgreesWithTheLibraryWithinFloatRounding)
{
    const Accuracy cases[] = {
        // The phaser's sweep: ±2 octaves around its centre; the filter's: ±2 octaves.
        { "Exp2Sweep", [](float x) { return mqe::fastExp2(x); }, [](double x) { return std::exp2(x); }, -2.0f, 2.0f, 2.0 },
        { "Exp2Wide", [](float x) { return mqe::fastExp2(x); }, [](double x) { return std::exp2(x); }, -120.0f, 120.0f, 2.0 },
        // The phaser's corner angles: π × 40 Hz / rate up to 0.4 π; beyond a quarter turn as well.
        { "TanCorner", [](float x) { return mqe::fastTan(x); }, [](double x) { return std::tan(x); }, 0.0f, 1.2566371f, 3.0 },
        { "TanBothSides", [](float x) { return mqe::fastTan(x); }, [](double x) { return std::tan(x); }, -1.5f, 1.5f, 3.0 },
    };
    for (const Accuracy& c : cases)
    {
        constexpr int points = 200000;
        double worst = 0.0;
        for (int i = 0; i <= points; ++i)
        {
            const float x = c.from + (c.to - c.from) * static_cast<float>(i) / static_cast<float>(points);
            const float got = c.fast(x);
            ASSERT_TRUE(std::isfinite(got)) << c.name << " at " << x;
            worst = std::max(worst, ulpsBetween(got, c.exact(static_cast<double>(x))));
        }
        EXPECT_LE(worst, c.maxUlps) << c.name;
    }
}

TEST(LauvrinFastMath, Exp2HoldsOutOfRangeArguments)
{
    EXPECT_FLOAT_EQ(mqe::fastExp2(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(mqe::fastExp2(1000.0f), mqe::fastExp2(126.0f));
    EXPECT_FLOAT_EQ(mqe::fastExp2(-1000.0f), mqe::fastExp2(-126.0f));
    EXPECT_TRUE(std::isfinite(mqe::fastExp2(std::nanf(""))));
}
} // namespace
