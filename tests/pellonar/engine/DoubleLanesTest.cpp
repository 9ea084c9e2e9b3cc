#include "pellonar/engine/DoubleLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

// The lanes travel by value only between always-inlined helpers.
#pragma GCC diagnostic ignored "-Wpsabi"


// The echo saturator's own expm1, tanh and tanh integral, lane by lane, against the library's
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

using pln::Doubles;
using pln::loadLanes;
using pln::storeLanes;

void expm1Of(const double* in, double* out)
{
    Doubles m, e;
    pln::expm1AndExpLanes(loadLanes<Doubles>(in), m, e);
    storeLanes(out, m);
}

void expOf(const double* in, double* out)
{
    Doubles m, e;
    pln::expm1AndExpLanes(loadLanes<Doubles>(in), m, e);
    storeLanes(out, e);
}

void tanhOf(const double* in, double* out)
{
    storeLanes(out, pln::tanhLanes(loadLanes<Doubles>(in)));
}

void tanhIntegralOf(const double* in, double* out)
{
    storeLanes(out, pln::tanhIntegralLanes(loadLanes<Doubles>(in)));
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
