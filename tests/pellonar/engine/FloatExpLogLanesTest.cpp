// The float exp and log of lanes/FloatExpLog.h against the library's double functions: within one
// unit in the last place of a float (exp) and 0.78 of one (log) over their whole input range, on
// whole vectors and on one lane alike. They are plain multiplies and adds, the same bits in every
// build, so the bounds sit just above what the series give (0.969 and 0.762): a coefficient off
// in its third digit goes past them.
#include <hwy/highway.h>

#include "pellonar/engine/lanes/FloatExpLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{

namespace hn = hwy::HWY_NAMESPACE;
namespace lanes = pln::lanes::HWY_NAMESPACE;

// Distance of `y` from the exact value `exact` in units in the last place of a float there.
double ulpsFrom(float y, double exact)
{
    const auto rounded = static_cast<float>(exact);
    const float next = std::nextafter(std::fabs(rounded), std::numeric_limits<float>::infinity());
    const double ulp = static_cast<double>(next) - std::fabs(static_cast<double>(rounded));
    return std::fabs(static_cast<double>(y) - exact) / ulp;
}

enum class Function
{
    exp,
    log
};

// The function over `inputs`, whole vectors of the static build and the rest one lane at a time.
std::vector<float> evaluate(Function f, const std::vector<float>& inputs)
{
    std::vector<float> out(inputs.size());
    const hn::ScalableTag<float> d;
    const hn::CappedTag<float, 1> one;
    const std::size_t lanesPerVector = hn::Lanes(d);
    std::size_t i = 0;
    for (; i + lanesPerVector <= inputs.size(); i += lanesPerVector)
    {
        const auto x = hn::LoadU(d, inputs.data() + i);
        hn::StoreU(f == Function::exp ? lanes::floatExpOf(d, x) : lanes::floatLogOf(d, x), d, out.data() + i);
    }
    for (; i < inputs.size(); ++i)
    {
        const auto x = hn::LoadU(one, inputs.data() + i);
        hn::StoreU(f == Function::exp ? lanes::floatExpOf(one, x) : lanes::floatLogOf(one, x), one, out.data() + i);
    }
    return out;
}

double largestError(Function f, const std::vector<float>& inputs)
{
    const std::vector<float> out = evaluate(f, inputs);
    double largest = 0.0;
    for (std::size_t i = 0; i < inputs.size(); ++i)
    {
        const double x = inputs[i];
        const double exact = f == Function::exp ? std::exp(x) : std::log(x);
        largest = std::max(largest, ulpsFrom(out[i], exact));
    }
    return largest;
}

} // namespace

TEST(FloatExpLogLanes, ExpStaysWithinOneUnitInTheLastPlaceFromMinus87To88)
{
    std::vector<float> inputs;
    for (int i = 0; i <= 400000; ++i)
        inputs.push_back(-87.0f + 175.0f * static_cast<float>(i) / 400000.0f);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> near(-1.0f, 1.0f);
    for (int i = 0; i < 100000; ++i)
        inputs.push_back(near(random)); // where the squash's gains mostly are
    inputs.push_back(0.0f);
    EXPECT_EQ(evaluate(Function::exp, {0.0f})[0], 1.0f);
    const double error = largestError(Function::exp, inputs);
    EXPECT_LT(error, 1.0);
    std::printf("float exp: largest error %.3f units in the last place\n", error);
}

TEST(FloatExpLogLanes, LogStaysWithin0_78OfAUnitInTheLastPlaceOverThePositiveNormals)
{
    std::vector<float> inputs;
    std::mt19937 random(11);
    std::uniform_int_distribution<std::uint32_t> bits(0x00800000u, 0x7f7fffffu); // every positive normal
    for (int i = 0; i < 400000; ++i)
    {
        const std::uint32_t b = bits(random);
        float x;
        std::memcpy(&x, &b, sizeof x);
        inputs.push_back(x);
    }
    for (int i = 0; i <= 100000; ++i) // the detector's levels: 1e-9 to 4
        inputs.push_back(1e-9f + 4.0f * static_cast<float>(i) / 100000.0f);
    inputs.push_back(1.0f);
    EXPECT_EQ(evaluate(Function::log, {1.0f})[0], 0.0f);
    const double error = largestError(Function::log, inputs);
    EXPECT_LT(error, 0.78);
    std::printf("float log: largest error %.3f units in the last place\n", error);

    const std::vector<float> special = evaluate(Function::log, {std::numeric_limits<float>::infinity(),
                                                                std::numeric_limits<float>::quiet_NaN()});
    EXPECT_EQ(special[0], std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(special[1]));
}
