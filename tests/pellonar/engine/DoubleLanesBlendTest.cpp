#include "pellonar/engine/lanes/DoubleLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

// The tanh integral built from double comparisons and blends (tanhIntegralBlendLanes) must give
// the very bits of tanhIntegralLanes, which the tape and echo saturators were measured with: the
// swap is a matter of speed only.
namespace
{
using pln::lanes::Doubles;
using pln::lanes::DoublesPair;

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

// Inputs: the special values, every neighbourhood where a choice flips (the split at 0.4407 and
// the cap at 40, a few hundred ulps each way, both signs), random magnitudes from 1e-12 to 1e3 and
// random bit patterns (NaNs with payloads, infinities, subnormals).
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

TEST(DoubleLanesBlend, TheTanhIntegralFromBlendsHasTheSameBitsAsTheOneFromIntegerChoices)
{
    const std::vector<double> x = inputs();
    long differing = 0;
    double firstAt = 0.0;
    for (std::size_t i = 0; i + 8 <= x.size(); i += 8)
    {
        double plain[8], blended[8], pairPlain[8], pairBlended[8];
        for (int half = 0; half < 2; ++half)
        {
            const auto in = pln::lanes::loadLanes<Doubles>(x.data() + i + 4 * half);
            pln::lanes::storeLanes(plain + 4 * half, pln::lanes::tanhIntegralLanes(in));
            pln::lanes::storeLanes(blended + 4 * half, pln::lanes::tanhIntegralBlendLanes(in));
        }
        const auto pair = pln::lanes::loadLanes<DoublesPair>(x.data() + i);
        pln::lanes::storeLanes(pairPlain, pln::lanes::tanhIntegralLanes(pair));
        pln::lanes::storeLanes(pairBlended, pln::lanes::tanhIntegralBlendLanes(pair));
        for (int k = 0; k < 8; ++k)
            if (bitsOf(plain[k]) != bitsOf(blended[k]) || bitsOf(pairPlain[k]) != bitsOf(blended[k]))
            {
                if (differing == 0)
                    firstAt = x[i + static_cast<std::size_t>(k)];
                ++differing;
            }
    }
    EXPECT_EQ(differing, 0) << "first at v = " << firstAt;
    std::printf("tanh integral from blends: %ld of %zu inputs differ\n", differing, x.size());
}

TEST(DoubleLanesBlend, TheWideTanhIntegralsHaveTheSameBitsAsTheOneFromIntegerChoices)
{
    // The eight-lane loop as this file is built; its AVX-512 build is checked through the tape and
    // echo in EveryTargetTest.
    std::vector<double> x = inputs();
    x.resize(x.size() / 8 * 8);
    std::vector<double> wide(x.size());
    pln::lanes::tanhIntegralsWide(x.data(), wide.data(), static_cast<int>(x.size()));
    long differing = 0;
    double firstAt = 0.0;
    for (std::size_t i = 0; i < x.size(); i += 4)
    {
        double plain[4];
        pln::lanes::storeLanes(plain, pln::lanes::tanhIntegralLanes(pln::lanes::loadLanes<Doubles>(x.data() + i)));
        for (int k = 0; k < 4; ++k)
            if (bitsOf(plain[k]) != bitsOf(wide[i + static_cast<std::size_t>(k)]))
            {
                if (differing == 0)
                    firstAt = x[i + static_cast<std::size_t>(k)];
                ++differing;
            }
    }
    EXPECT_EQ(differing, 0) << "first at v = " << firstAt;
    std::printf("wide tanh integrals: %ld of %zu inputs differ\n", differing, x.size());
}
