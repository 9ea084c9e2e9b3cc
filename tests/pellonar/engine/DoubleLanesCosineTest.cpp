#include "pellonar/engine/DoubleLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

// The cosine lanes of sineOrCosineLanes (the echo's autopan rotation takes its cosines there):
// within the library's rounding over the whole range the echo sends them, like the sine lanes.
namespace
{
using pln::Doubles;

double oneCosine(double x)
{
    double out[4];
    pln::storeLanes(out, pln::sineOrCosineLanes(Doubles{x, x, x, x}, pln::MaskOf<Doubles>{-1, -1, -1, -1}));
    return out[0];
}
} // namespace

TEST(DoubleLanesCosine, TheCosineMatchesTheLibraryCosineToItsRoundingUpTo1point5e6)
{
    // Within 1.2e-16 plus an ulp of the result, up to 1.5e6, in steps that land in every
    // quadrant, over all magnitudes, and next to the multiples of pi/2 where the series change.
    double worst = 0.0;
    double worstAt = 0.0;
    const auto check = [&](double x) {
        const double library = std::cos(x);
        const double error = std::abs(oneCosine(x) - library) / (1.2e-16 + 2.3e-16 * std::abs(library));
        if (error > worst)
        {
            worst = error;
            worstAt = x;
        }
    };
    for (int i = -3000000; i <= 3000000; ++i)
        check(i * 0.4999);
    for (int i = -1000000; i <= 1000000; ++i)
        check(i * 3.2e-6);
    for (double m = 1e-300; m < 1.5e6; m *= 1.001)
    {
        check(m);
        check(-m);
    }
    for (int k = -1000; k <= 1000; ++k)
        for (const double nudge : {-1e-9, 0.0, 1e-9})
            check(k * (std::numbers::pi / 2.0) + nudge);
    EXPECT_LT(worst, 1.0) << "at x = " << worstAt;
    std::printf("cosine: worst error %.3g of the allowance, at x = %.17g\n", worst, worstAt);
}

TEST(DoubleLanesCosine, LanesChooseSineOrCosineEachOnTheirOwn)
{
    for (const double x : {0.0, 0.3, -1.7, 2.5, 1000.25, -123456.5})
    {
        double mixed[4], sines[4];
        pln::storeLanes(mixed, pln::sineOrCosineLanes(Doubles{x, x, x, x}, pln::MaskOf<Doubles>{-1, 0, -1, 0}));
        pln::storeLanes(sines, pln::sineLanes(Doubles{x, x, x, x}));
        EXPECT_EQ(mixed[1], sines[1]) << x;
        EXPECT_EQ(mixed[3], sines[3]) << x;
        EXPECT_EQ(mixed[0], oneCosine(x)) << x;
        EXPECT_EQ(mixed[2], oneCosine(x)) << x;
    }
}
