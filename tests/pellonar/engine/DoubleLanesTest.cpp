#include "DoubleLanesProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

// The shared exp, expm1, tanh and tanh integral of the saturators and the double sines, lane by
// lane in every vector build this machine runs, against the library's functions over their whole
// input range: every lane must stay within a few units in the last place of a double.
namespace
{

constexpr double kUlp = std::numeric_limits<double>::epsilon(); // 2^-52

using Lanes = void (*)(const double*, double*, std::size_t);

// Runs `lanes` over `inputs` in the build chosen.
std::vector<double> evaluate(const std::vector<double>& inputs, Lanes lanes)
{
    std::vector<double> out(inputs.size());
    lanes(inputs.data(), out.data(), inputs.size());
    return out;
}

// The value of `lanes` at one input, in the build chosen.
double one(Lanes lanes, double x)
{
    double y = 0.0;
    lanes(&x, &y, 1);
    return y;
}

using pln::probe::inEveryBuild;

// A dense even grid over [from, to] plus values spread evenly in the logarithm from 1e-300 to
// `to` (both signs when `from` is negative).
std::vector<double> inputs(double from, double to)
{
    std::vector<double> v;
    const int even = 500001;
    for (int i = 0; i < even; ++i)
        v.push_back(from + (to - from) * i / (even - 1));
    for (int i = 0; i <= 100000; ++i)
    {
        const double x = std::pow(10.0, -300.0 + (std::log10(to) + 300.0) * i / 100000.0);
        v.push_back(x);
        if (from < 0.0)
            v.push_back(-x);
    }
    v.push_back(0.0);
    v.push_back(from);
    v.push_back(to);
    return v;
}

// ln(cosh v) in long double, as the reference saturator writes it.
long double tanhIntegralExact(double v)
{
    const long double a = std::fabs(static_cast<long double>(v));
    return a + std::log1p(std::exp(-2.0L * a)) - std::log(2.0L);
}

} // namespace

TEST(DoubleLanes, Expm1AndExpStayWithinThreeUlpsFromMinus100ToZero)
{
    const std::vector<double> x = inputs(-100.0, 0.0);
    std::vector<double> xs;
    for (double v : x)
        xs.push_back(std::min(v, -v)); // all at or below 0
    inEveryBuild([&](const std::string& build) {
        const std::vector<double> em1 = evaluate(xs, pln::probe::expm1s);
        const std::vector<double> e = evaluate(xs, pln::probe::exps);
        double worstM1 = 0.0, worstE = 0.0;
        for (std::size_t i = 0; i < xs.size(); ++i)
        {
            const double trueM1 = std::expm1(xs[i]), trueE = std::exp(xs[i]);
            if (trueM1 != 0.0)
                worstM1 = std::max(worstM1, std::fabs(em1[i] - trueM1) / std::fabs(trueM1));
            else
                EXPECT_EQ(em1[i], 0.0) << build;
            worstE = std::max(worstE, std::fabs(e[i] - trueE) / trueE);
        }
        std::printf("%s expm1: worst relative error %.3g ulp; exp: %.3g ulp\n", build.c_str(), worstM1 / kUlp,
                    worstE / kUlp);
        EXPECT_LT(worstM1, 3.0 * kUlp) << build;
        EXPECT_LT(worstE, 3.0 * kUlp) << build;
    });
}

TEST(DoubleLanes, TanhStaysWithinFourUlpsEverywhere)
{
    std::vector<double> x = inputs(-60.0, 60.0);
    x.push_back(1e15);
    x.push_back(-1e300);
    x.push_back(std::numeric_limits<double>::infinity());
    x.push_back(-std::numeric_limits<double>::infinity());
    inEveryBuild([&](const std::string& build) {
        const std::vector<double> t = evaluate(x, pln::probe::tanhs);
        double worst = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            const double exact = std::tanh(x[i]);
            if (exact == 0.0)
            {
                EXPECT_EQ(t[i], 0.0) << build;
                EXPECT_EQ(std::signbit(t[i]), std::signbit(exact)) << build << ": " << x[i];
            }
            else
                worst = std::max(worst, std::fabs(t[i] - exact) / std::fabs(exact));
        }
        std::printf("%s tanh: worst relative error %.3g ulp\n", build.c_str(), worst / kUlp);
        EXPECT_LT(worst, 4.0 * kUlp) << build;
    });
}

// The integral grows like |v|, so its error is measured against max(1, |ln cosh v|): absolute
// near 0, where the saturator's differences need it, relative far out.
TEST(DoubleLanes, TanhIntegralIsAsExactAsTheLibraryFormula)
{
    std::vector<double> x = inputs(-60.0, 60.0);
    x.push_back(1e15);
    x.push_back(-1e15);
    inEveryBuild([&](const std::string& build) {
        const std::vector<double> fast = evaluate(x, pln::probe::tanhIntegrals);
        double worstFast = 0.0, worstLibrary = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            const long double exact = tanhIntegralExact(x[i]);
            const double scale = std::max(1.0, std::fabs(static_cast<double>(exact)));
            const double a = std::fabs(x[i]);
            const double library = a + std::log1p(std::exp(-2.0 * a)) - 0.6931471805599453;
            worstFast = std::max(worstFast, static_cast<double>(std::fabs(fast[i] - exact)) / scale);
            worstLibrary = std::max(worstLibrary, static_cast<double>(std::fabs(library - exact)) / scale);
        }
        std::printf("%s tanh integral: worst error %.3g ulp (the library formula: %.3g ulp)\n", build.c_str(),
                    worstFast / kUlp, worstLibrary / kUlp);
        EXPECT_LT(worstFast, 3.0 * kUlp) << build;
        EXPECT_EQ(one(pln::probe::tanhIntegrals, 0.0), 0.0) << build;
    });
}

// What the saturator computes from the integrals: (L(x) - L(p)) / (x - p) for inputs at least
// 1e-5 apart. Its error must stay far below the float rounding of the saturator's output.
TEST(DoubleLanes, DifferenceQuotientsOfTheIntegralStayFarBelowFloatRounding)
{
    std::vector<double> x, p;
    for (int i = 0; i <= 200000; ++i)
    {
        const double centre = -8.0 + 16.0 * i / 200000.0;
        const double gap = std::pow(10.0, -5.0 + 5.0 * (i % 101) / 100.0); // 1e-5 .. 1
        x.push_back(static_cast<float>(centre + gap / 2));
        p.push_back(static_cast<float>(centre - gap / 2));
    }
    inEveryBuild([&](const std::string& build) {
        const std::vector<double> lx = evaluate(x, pln::probe::tanhIntegrals);
        const std::vector<double> lp = evaluate(p, pln::probe::tanhIntegrals);
        double worst = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            if (std::fabs(x[i] - p[i]) < 0.00001)
                continue;
            const long double exact = (tanhIntegralExact(x[i]) - tanhIntegralExact(p[i])) / (x[i] - p[i]);
            worst = std::max(worst, static_cast<double>(std::fabs((lx[i] - lp[i]) / (x[i] - p[i]) - exact)));
        }
        std::printf("%s saturator quotient: worst absolute error %.3g\n", build.c_str(), worst);
        EXPECT_LT(worst, 1e-10) << build; // a float's rounding near 1 is 6e-8
    });
}

// The filter saturator's checks: a finer sweep and the edges of the ranges.
namespace filter_checks
{

constexpr double kEpsilon = std::numeric_limits<double>::epsilon(); // 2^-52

// The library's integral of tanh, as the saturator was first written.
double libraryIntegral(double v)
{
    const double a = std::abs(v);
    return a + std::log1p(std::exp(-2.0 * a)) - std::numbers::ln2;
}

// Every argument the saturator can meet: a dense sweep over -40..40 (beyond 20 both functions are
// at their end values), magnitudes spread evenly in the exponent from 1e-300 to 1e300 with both
// signs, and the edges of the ranges.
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
    return v;
}

} // namespace filter_checks

using namespace filter_checks;

TEST(DoubleLanesSweep, TanhStaysWithinThreeUnitsInTheLastPlaceOfTheLibrary)
{
    const std::vector<double> x = arguments();
    inEveryBuild([&](const std::string& build) {
        const std::vector<double> y = evaluate(x, pln::probe::tanhs);
        double worst = 0.0, worstAt = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            const double exact = std::tanh(x[i]);
            ASSERT_EQ(std::signbit(y[i]), std::signbit(exact)) << build << ": " << x[i];
            const double error = exact == 0.0 ? std::abs(y[i]) : std::abs(y[i] - exact) / std::abs(exact) / kEpsilon;
            if (error > worst)
            {
                worst = error;
                worstAt = x[i];
            }
        }
        std::printf("%s tanh: worst relative error %.3g units of 2^-52 at %.17g\n", build.c_str(), worst, worstAt);
        EXPECT_LE(worst, 3.0) << build;
    });
}

TEST(DoubleLanesSweep, TheIntegralStaysWithinTwoUnitsOfItsMagnitudeOfTheLibrary)
{
    // Absolute error in units of 2^-52 * max(1, |v|): the rounding of the sum |v| + ... - ln 2
    // alone costs half of that, in the library formula as much as here.
    const std::vector<double> x = arguments();
    inEveryBuild([&](const std::string& build) {
        const std::vector<double> y = evaluate(x, pln::probe::tanhIntegrals);
        double worst = 0.0, worstAt = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            const double v = x[i];
            const double error = std::abs(y[i] - libraryIntegral(v)) / (std::max(1.0, std::abs(v)) * kEpsilon);
            if (error > worst)
            {
                worst = error;
                worstAt = v;
            }
        }
        std::printf("%s integral of tanh: worst error %.3g units at %.17g\n", build.c_str(), worst, worstAt);
        EXPECT_LE(worst, 2.0) << build;
    });
}

TEST(DoubleLanesSweep, ZeroInfinityAndNaNComeOutAsFromTheLibrary)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    inEveryBuild([&](const std::string& build) {
        const std::vector<double> in = {0.0, -0.0, inf, -inf};
        const std::vector<double> t = evaluate(in, pln::probe::tanhs);
        const std::vector<double> integral = evaluate(in, pln::probe::tanhIntegrals);
        EXPECT_EQ(t[0], 0.0) << build;
        EXPECT_FALSE(std::signbit(t[0])) << build;
        EXPECT_TRUE(std::signbit(t[1])) << build;
        EXPECT_EQ(t[2], 1.0) << build;
        EXPECT_EQ(t[3], -1.0) << build;
        // The saturator's memory starts at 0 with an integral of exactly 0.
        EXPECT_EQ(integral[0], 0.0) << build;
        EXPECT_EQ(integral[1], 0.0) << build;
        EXPECT_EQ(integral[2], inf) << build;
        EXPECT_EQ(integral[3], inf) << build;

        const std::vector<double> nans = {nan, -nan, nan, 1.0};
        const std::vector<double> tn = evaluate(nans, pln::probe::tanhs);
        const std::vector<double> integralN = evaluate(nans, pln::probe::tanhIntegrals);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_TRUE(std::isnan(tn[static_cast<std::size_t>(k)])) << build;
            EXPECT_TRUE(std::isnan(integralN[static_cast<std::size_t>(k)])) << build;
        }
    });
}

// ---------------------------------------------------------------------------------------------
// The tape saturator's checks of the integral, one value at a time

namespace one_at_a_time
{
// ln(cosh v) in the plain library form the saturator is defined with.
double libraryTanhIntegral(double v)
{
    const double a = std::abs(v);
    return a + std::log1p(std::exp(-2.0 * a)) - std::numbers::ln2;
}

} // namespace one_at_a_time

using namespace one_at_a_time;

TEST(DoubleLanesOneAtATime, TheTanhIntegralMatchesTheLibraryFormToItsRoundingOverTheWholeRange)
{
    // Within 3e-16 plus an ulp of |v| of the library form: densely where the log1p term matters,
    // and over all magnitudes from the smallest to the largest doubles.
    std::vector<double> v;
    for (int i = -2000000; i <= 2000000; ++i)
        v.push_back(30.0 * i / 2000000.0);
    for (double m = 1e-300; m < 1e300; m *= 1.01)
    {
        v.push_back(m);
        v.push_back(-m);
    }
    for (const double e : {19.999999999999996, 20.0, 20.000000000000004, 0.34657359027997264, 0.4406867935097715,
                           std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()})
    {
        v.push_back(e);
        v.push_back(-e);
    }
    inEveryBuild([&](const std::string& build) {
        const std::vector<double> integral = evaluate(v, pln::probe::tanhIntegrals);
        double worst = 0.0;
        double worstAt = 0.0;
        for (std::size_t i = 0; i < v.size(); ++i)
        {
            const double error = std::abs(integral[i] - libraryTanhIntegral(v[i]));
            const double relative = error / (3e-16 + 2.3e-16 * std::abs(v[i]));
            if (relative > worst)
            {
                worst = relative;
                worstAt = v[i];
            }
        }
        EXPECT_LT(worst, 1.0) << build << ": at v = " << worstAt;
        std::printf("%s, tanh integral: worst error %.3g of the allowance, at v = %.17g\n", build.c_str(), worst,
                    worstAt);
    });
}

TEST(DoubleLanesOneAtATime, TheTanhIntegralIsExactAtZeroAndKeepsInfinityAndNaN)
{
    inEveryBuild([&](const std::string& build) {
        const auto integral = [](double x) { return one(pln::probe::tanhIntegrals, x); };
        EXPECT_EQ(integral(0.0), 0.0) << build;
        EXPECT_EQ(integral(-0.0), 0.0) << build;
        const double inf = std::numeric_limits<double>::infinity();
        EXPECT_EQ(integral(inf), inf) << build;
        EXPECT_EQ(integral(-inf), inf) << build;
        EXPECT_TRUE(std::isnan(integral(std::numeric_limits<double>::quiet_NaN()))) << build;
    });
}

TEST(DoubleLanesOneAtATime, NeighbouringInputsGiveTheLibraryDifferenceQuotientFarBelowFloatRounding)
{
    // The saturator divides the difference of two integrals by the difference of the inputs,
    // which is at least 0.00001 there: the integrals' rounding must stay far below a float's.
    std::vector<double> x, p;
    for (int i = -30000; i <= 30000; ++i)
        for (const double d : {1.0001e-5, -1.0001e-5, 3e-4, 0.02, 1.7})
        {
            p.push_back(i / 1000.0);
            x.push_back(i / 1000.0 + d);
        }
    inEveryBuild([&](const std::string& build) {
        const std::vector<double> lx = evaluate(x, pln::probe::tanhIntegrals);
        const std::vector<double> lp = evaluate(p, pln::probe::tanhIntegrals);
        double worst = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            const double fast = (lx[i] - lp[i]) / (x[i] - p[i]);
            const double plain = (libraryTanhIntegral(x[i]) - libraryTanhIntegral(p[i])) / (x[i] - p[i]);
            worst = std::max(worst, std::abs(fast - plain));
        }
        EXPECT_LT(worst, 1e-9) << build;
        std::printf("%s, saturator quotient: worst difference %.3g\n", build.c_str(), worst);
    });
}

// ---------------------------------------------------------------------------------------------
// The sine of the wow, flutter and plate modulation

// The sines, or the cosines the way the echo's rotation takes them, in the build chosen.
std::vector<double> sinesOrCosines(const std::vector<double>& x, bool cosine)
{
    const std::vector<unsigned char> choice(x.size(), cosine ? 1 : 0);
    std::vector<double> out(x.size());
    pln::probe::sinesOrCosines(x.data(), choice.data(), out.data(), x.size());
    return out;
}

TEST(DoubleLanes, TheSineAndCosineMatchTheLibraryToItsRoundingUpTo1point5e6)
{
    // Within 1.2e-16 plus an ulp of the result, up to 1.5e6 (hours of the tape's fastest flutter
    // sine) in steps that land in every quadrant, over all magnitudes, and next to the multiples
    // of pi/2, where the series change.
    std::vector<double> x;
    for (int i = -3000000; i <= 3000000; ++i)
        x.push_back(i * 0.4999);
    for (int i = -1000000; i <= 1000000; ++i)
        x.push_back(i * 3.2e-6);
    for (double m = 1e-300; m < 1.5e6; m *= 1.001)
    {
        x.push_back(m);
        x.push_back(-m);
    }
    for (int k = -1000; k <= 1000; ++k)
        for (const double nudge : {-1e-9, 0.0, 1e-9})
            x.push_back(k * (std::numbers::pi / 2.0) + nudge);
    struct Function
    {
        const char* name;
        bool cosine;
        double (*library)(double);
    };
    inEveryBuild([&](const std::string& build) {
        for (const Function f : {Function{"sine", false, [](double v) { return std::sin(v); }},
                                 Function{"cosine", true, [](double v) { return std::cos(v); }}})
        {
            const std::vector<double> lanes = sinesOrCosines(x, f.cosine);
            double worst = 0.0;
            double worstAt = 0.0;
            for (std::size_t i = 0; i < x.size(); ++i)
            {
                const double library = f.library(x[i]);
                const double error = std::abs(lanes[i] - library) / (1.2e-16 + 2.3e-16 * std::abs(library));
                if (error > worst)
                {
                    worst = error;
                    worstAt = x[i];
                }
            }
            EXPECT_LT(worst, 1.0) << build << " " << f.name << " at x = " << worstAt;
            std::printf("%s %s: worst error %.3g of the allowance, at x = %.17g\n", build.c_str(), f.name, worst,
                        worstAt);
        }
    });
}

TEST(DoubleLanes, LanesChooseSineOrCosineEachOnTheirOwn)
{
    // Sixteen copies of each angle, alternately cosine and sine: every lane position of every
    // build takes both.
    const double angles[] = {0.0, 0.3, -1.7, 2.5, 1000.25, -123456.5};
    std::vector<double> x;
    std::vector<unsigned char> cosine;
    for (const double a : angles)
        for (int k = 0; k < 16; ++k)
        {
            x.push_back(a);
            cosine.push_back(k % 2 == 0 ? 1 : 0);
        }
    inEveryBuild([&](const std::string& build) {
        std::vector<double> mixed(x.size());
        pln::probe::sinesOrCosines(x.data(), cosine.data(), mixed.data(), x.size());
        const std::vector<double> sines = sinesOrCosines(x, false);
        const std::vector<double> cosines = sinesOrCosines(x, true);
        for (std::size_t i = 0; i < x.size(); ++i)
            EXPECT_EQ(mixed[i], cosine[i] != 0 ? cosines[i] : sines[i]) << build << ": " << x[i] << " in lane " << i % 16;
    });
}
