#include "pellonar/engine/SignalHelpers.h"
#include "pellonar/engine/lanes/DoubleLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

// The lanes travel by value only between always-inlined helpers.
#pragma GCC diagnostic ignored "-Wpsabi"


// The shared exp, expm1, tanh and tanh integral of the saturators, lane by lane, against the library's
// functions over their whole input range: every lane must stay within a few units in the last
// place of a double.
namespace
{

constexpr double kUlp = std::numeric_limits<double>::epsilon(); // 2^-52

// Runs `lanes(in, out)` (four values from `in` to `out`) over `inputs`.
template <typename Lanes>
std::vector<double> evaluate(const std::vector<double>& inputs, Lanes lanes)
{
    std::vector<double> padded = inputs;
    padded.resize((inputs.size() + 3) / 4 * 4, 0.0);
    std::vector<double> out(padded.size());
    for (std::size_t k = 0; k < padded.size(); k += 4)
        lanes(padded.data() + k, out.data() + k);
    out.resize(inputs.size());
    return out;
}

using pln::lanes::Doubles;
using pln::lanes::loadLanes;
using pln::lanes::storeLanes;

// The saturators' own functions in four lanes (AdaaTanh's, shared by every module).
void expm1Of(const double* in, double* out)
{
    Doubles scale, m1, k;
    pln::exactMath::expParts(loadLanes<Doubles>(in), scale, m1, k);
    storeLanes(out, k == 0.0 ? m1 : (1.0 + m1) * scale - 1.0);
}

void expOf(const double* in, double* out)
{
    storeLanes(out, pln::exactMath::expOf(loadLanes<Doubles>(in)));
}

void tanhOf(const double* in, double* out)
{
    storeLanes(out, pln::exactMath::tanhOf(loadLanes<Doubles>(in)));
}

void tanhIntegralOf(const double* in, double* out)
{
    storeLanes(out, pln::exactMath::tanhIntegralOf(loadLanes<Doubles>(in)));
}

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
    const std::vector<double> em1 = evaluate(xs, expm1Of);
    const std::vector<double> e = evaluate(xs, expOf);
    double worstM1 = 0.0, worstE = 0.0;
    for (std::size_t i = 0; i < xs.size(); ++i)
    {
        const double trueM1 = std::expm1(xs[i]), trueE = std::exp(xs[i]);
        if (trueM1 != 0.0)
            worstM1 = std::max(worstM1, std::fabs(em1[i] - trueM1) / std::fabs(trueM1));
        else
            EXPECT_EQ(em1[i], 0.0);
        worstE = std::max(worstE, std::fabs(e[i] - trueE) / trueE);
    }
    std::printf("expm1: worst relative error %.3g ulp; exp: %.3g ulp\n", worstM1 / kUlp, worstE / kUlp);
    EXPECT_LT(worstM1, 3.0 * kUlp);
    EXPECT_LT(worstE, 3.0 * kUlp);
}

TEST(DoubleLanes, TanhStaysWithinFourUlpsEverywhere)
{
    std::vector<double> x = inputs(-60.0, 60.0);
    x.push_back(1e15);
    x.push_back(-1e300);
    x.push_back(std::numeric_limits<double>::infinity());
    x.push_back(-std::numeric_limits<double>::infinity());
    const std::vector<double> t = evaluate(x, tanhOf);
    double worst = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double exact = std::tanh(x[i]);
        if (exact == 0.0)
        {
            EXPECT_EQ(t[i], 0.0);
            EXPECT_EQ(std::signbit(t[i]), std::signbit(exact)) << x[i];
        }
        else
            worst = std::max(worst, std::fabs(t[i] - exact) / std::fabs(exact));
    }
    std::printf("tanh: worst relative error %.3g ulp\n", worst / kUlp);
    EXPECT_LT(worst, 4.0 * kUlp);
}

// The integral grows like |v|, so its error is measured against max(1, |ln cosh v|): absolute
// near 0, where the saturator's differences need it, relative far out.
TEST(DoubleLanes, TanhIntegralIsAsExactAsTheLibraryFormula)
{
    std::vector<double> x = inputs(-60.0, 60.0);
    x.push_back(1e15);
    x.push_back(-1e15);
    const std::vector<double> fast = evaluate(x, tanhIntegralOf);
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
    std::printf("tanh integral: worst error %.3g ulp (the library formula: %.3g ulp)\n", worstFast / kUlp,
                worstLibrary / kUlp);
    EXPECT_LT(worstFast, 3.0 * kUlp);
    EXPECT_EQ(evaluate({0.0}, tanhIntegralOf)[0], 0.0);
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
    const std::vector<double> lx = evaluate(x, tanhIntegralOf);
    const std::vector<double> lp = evaluate(p, tanhIntegralOf);
    double worst = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        if (std::fabs(x[i] - p[i]) < 0.00001)
            continue;
        const long double exact = (tanhIntegralExact(x[i]) - tanhIntegralExact(p[i])) / (x[i] - p[i]);
        worst = std::max(worst, static_cast<double>(std::fabs((lx[i] - lp[i]) / (x[i] - p[i]) - exact)));
    }
    std::printf("saturator quotient: worst absolute error %.3g\n", worst);
    EXPECT_LT(worst, 1e-10); // a float's rounding near 1 is 6e-8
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

} // namespace filter_checks

using namespace filter_checks;

TEST(DoubleLanesSweep, TanhStaysWithinThreeUnitsInTheLastPlaceOfTheLibrary)
{
    const std::vector<double> x = arguments();
    double worst = 0.0, worstAt = 0.0;
    for (std::size_t i = 0; i < x.size(); i += 4)
    {
        double y[4];
        tanhOf(x.data() + i, y);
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

TEST(DoubleLanesSweep, TheIntegralStaysWithinTwoUnitsOfItsMagnitudeOfTheLibrary)
{
    // Absolute error in units of 2^-52 * max(1, |v|): the rounding of the sum |v| + ... - ln 2
    // alone costs half of that, in the library formula as much as here.
    const std::vector<double> x = arguments();
    double worst = 0.0, worstAt = 0.0;
    for (std::size_t i = 0; i < x.size(); i += 4)
    {
        double y[4];
        tanhIntegralOf(x.data() + i, y);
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

TEST(DoubleLanesSweep, ZeroInfinityAndNaNComeOutAsFromTheLibrary)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double in[4] = {0.0, -0.0, inf, -inf};
    double t[4], integral[4];
    tanhOf(in, t);
    tanhIntegralOf(in, integral);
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
    tanhOf(nans, t);
    tanhIntegralOf(nans, integral);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_TRUE(std::isnan(t[k]));
        EXPECT_TRUE(std::isnan(integral[k]));
    }
}

// ---------------------------------------------------------------------------------------------
// The tape saturator's checks of the integral, one value at a time

namespace one_at_a_time
{
// ln(cosh v) in the plain library form the saturator is defined with.
// One input through the lanes.
double oneIntegral(double v)
{
    const double in[4] = {v, v, v, v};
    double out[4];
    tanhIntegralOf(in, out);
    return out[0];
}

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
    double worst = 0.0;
    double worstAt = 0.0;
    const auto check = [&](double v) {
        const double error = std::abs(oneIntegral(v) - libraryTanhIntegral(v));
        const double relative = error / (3e-16 + 2.3e-16 * std::abs(v));
        if (relative > worst)
        {
            worst = relative;
            worstAt = v;
        }
    };
    for (int i = -2000000; i <= 2000000; ++i)
        check(30.0 * i / 2000000.0);
    for (double m = 1e-300; m < 1e300; m *= 1.01)
    {
        check(m);
        check(-m);
    }
    for (const double v : {19.999999999999996, 20.0, 20.000000000000004, 0.34657359027997264, 0.4406867935097715,
                           std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()})
    {
        check(v);
        check(-v);
    }
    EXPECT_LT(worst, 1.0) << "at v = " << worstAt;
    std::printf("one at a time, tanh integral: worst error %.3g of the allowance, at v = %.17g\n", worst, worstAt);
}

TEST(DoubleLanesOneAtATime, TheTanhIntegralIsExactAtZeroAndKeepsInfinityAndNaN)
{
    EXPECT_EQ(oneIntegral(0.0), 0.0);
    EXPECT_EQ(oneIntegral(-0.0), 0.0);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(oneIntegral(inf), inf);
    EXPECT_EQ(oneIntegral(-inf), inf);
    EXPECT_TRUE(std::isnan(oneIntegral(std::numeric_limits<double>::quiet_NaN())));
}

TEST(DoubleLanesOneAtATime, NeighbouringInputsGiveTheLibraryDifferenceQuotientFarBelowFloatRounding)
{
    // The saturator divides the difference of two integrals by the difference of the inputs,
    // which is at least 0.00001 there: the integrals' rounding must stay far below a float's.
    double worst = 0.0;
    for (int i = -30000; i <= 30000; ++i)
    {
        const double p = i / 1000.0;
        for (const double d : {1.0001e-5, -1.0001e-5, 3e-4, 0.02, 1.7})
        {
            const double x = p + d;
            const double fast = (oneIntegral(x) - oneIntegral(p)) / (x - p);
            const double plain = (libraryTanhIntegral(x) - libraryTanhIntegral(p)) / (x - p);
            worst = std::max(worst, std::abs(fast - plain));
        }
    }
    EXPECT_LT(worst, 1e-9);
    std::printf("one at a time, saturator quotient: worst difference %.3g\n", worst);
}

// ---------------------------------------------------------------------------------------------
// The sine of the wow, flutter and plate modulation

// One argument through the lanes, as a sine, or as a cosine the way the echo's rotation takes it.
double oneSine(double x)
{
    double out[4];
    storeLanes(out, pln::lanes::sineLanes(Doubles{x, x, x, x}));
    return out[0];
}

double oneCosine(double x)
{
    double out[4];
    storeLanes(out, pln::lanes::sineOrCosineLanes(Doubles{x, x, x, x}, pln::lanes::MaskOf<Doubles>{-1, -1, -1, -1}));
    return out[0];
}

TEST(DoubleLanes, TheSineAndCosineMatchTheLibraryToItsRoundingUpTo1point5e6)
{
    // Within 1.2e-16 plus an ulp of the result, up to 1.5e6 (hours of the tape's fastest flutter
    // sine) in steps that land in every quadrant, over all magnitudes, and next to the multiples
    // of pi/2, where the series change.
    struct Function
    {
        const char* name;
        double (*lanes)(double);
        double (*library)(double);
    };
    for (const Function f : {Function{"sine", oneSine, [](double x) { return std::sin(x); }},
                             Function{"cosine", oneCosine, [](double x) { return std::cos(x); }}})
    {
        double worst = 0.0;
        double worstAt = 0.0;
        const auto check = [&](double x) {
            const double library = f.library(x);
            const double error = std::abs(f.lanes(x) - library) / (1.2e-16 + 2.3e-16 * std::abs(library));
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
        EXPECT_LT(worst, 1.0) << f.name << " at x = " << worstAt;
        std::printf("%s: worst error %.3g of the allowance, at x = %.17g\n", f.name, worst, worstAt);
    }
}

TEST(DoubleLanes, LanesChooseSineOrCosineEachOnTheirOwn)
{
    for (const double x : {0.0, 0.3, -1.7, 2.5, 1000.25, -123456.5})
    {
        double mixed[4], sines[4];
        storeLanes(mixed, pln::lanes::sineOrCosineLanes(Doubles{x, x, x, x}, pln::lanes::MaskOf<Doubles>{-1, 0, -1, 0}));
        storeLanes(sines, pln::lanes::sineLanes(Doubles{x, x, x, x}));
        EXPECT_EQ(mixed[1], sines[1]) << x;
        EXPECT_EQ(mixed[3], sines[3]) << x;
        EXPECT_EQ(mixed[0], oneCosine(x)) << x;
        EXPECT_EQ(mixed[2], oneCosine(x)) << x;
    }
}
