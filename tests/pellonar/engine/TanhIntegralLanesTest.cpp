#include "DoubleLanesProbe.h"

#include "pellonar/engine/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

// The saturators' tanh integral in the lanes of every vector build (the block-wise loops of the
// tape, filter, echo and squash) must give the very bits of the one-value form AdaaTanh starts
// from: otherwise a module's output would depend on where a block boundary falls, or on the
// processor.

namespace
{
// The same bits, a NaN counting as the same as any NaN (their payloads are of no concern).
bool same(double a, double b)
{
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y || (std::isnan(a) && std::isnan(b));
}

std::uint64_t bitsOf(double x)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double fromBits(std::uint64_t b)
{
    double x = 0.0;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// Inputs: the edge values (zeros, infinities, NaNs, extremes), a few hundred ulps each way of the
// points where a kernel may switch forms (20, where the log term is dropped; 40; 0.4407; 1e-5),
// both signs, random magnitudes from 1e-12 to 1e3 and random bit patterns (NaNs with payloads,
// infinities, subnormals).
std::vector<double> inputs()
{
    std::vector<double> v = {0.0,
                             -0.0,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::max(),
                             40.0,
                             0.4406867935097714};
    for (const double edge : {0.4406867935097714, 40.0, 20.0, 1e-5})
        for (int step = -300; step <= 300; ++step)
        {
            const double x = fromBits(bitsOf(edge) + static_cast<std::uint64_t>(static_cast<std::int64_t>(step)));
            v.push_back(x);
            v.push_back(-x);
        }
    std::mt19937_64 random(20261216u);
    std::uniform_real_distribution<double> exponent(-12.0, 3.0);
    for (int i = 0; i < 1500000; ++i)
    {
        const double x = std::pow(10.0, exponent(random));
        v.push_back((i & 1) != 0 ? x : -x);
    }
    for (int i = 0; i < 500000; ++i)
        v.push_back(fromBits(random()));
    return v;
}
} // namespace

TEST(TanhIntegralLanes, EveryBuildsLanesGiveTheBitsOfTheOneValueForm)
{
    const std::vector<double> x = inputs();
    pln::probe::inEveryBuild([&](const std::string& build) {
        std::vector<double> lanes(x.size());
        pln::probe::tanhIntegrals(x.data(), lanes.data(), x.size());
        long differing = 0;
        double firstAt = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!same(lanes[i], pln::tanhIntegral(x[i])))
            {
                if (differing == 0)
                    firstAt = x[i];
                ++differing;
            }
        EXPECT_EQ(differing, 0) << build << " (" << pln::probe::doubleLanes() << " lanes): first at v = " << firstAt;
        std::printf("%s tanh integrals in %zu lanes: %ld of %zu inputs differ from the one-value form\n", build.c_str(),
                    pln::probe::doubleLanes(), differing, x.size());
    });
}
