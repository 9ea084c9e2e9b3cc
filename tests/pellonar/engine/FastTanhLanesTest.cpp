// The rational tanh's lane form (lanes/FastTanh.h) in every vector build this processor runs: each
// lane gives exactly the bits of the one-value fastTanh, past the clamp, at the ends and for NaN.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/FastTanhLanesTest.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "pellonar/engine/lanes/FastTanh.h"

HWY_BEFORE_NAMESPACE();
namespace pln::test::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// fastTanh of `count` values (a multiple of 16), a vector at a time.
void fastTanhOfAll(const float* x, float* y, int count)
{
    const hn::ScalableTag<float> d;
    for (int n = 0; n < count; n += static_cast<int>(hn::Lanes(d)))
        hn::StoreU(pln::lanes::HWY_NAMESPACE::fastTanh(d, hn::LoadU(d, x + n)), d, y + n);
}
} // namespace pln::test::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "support/HighwayTargets.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace pln::test
{
HWY_EXPORT(fastTanhOfAll);

namespace
{

TEST(FastTanhLanes, EveryLaneRoundsAsOneValueInEveryBuild)
{
    std::vector<float> x;
    for (double v = -12.0; v <= 12.0; v += 1e-4)
        x.push_back(static_cast<float>(v));
    const float inf = std::numeric_limits<float>::infinity();
    for (const float v : {0.0f, -0.0f, 7.9988117f, -7.9988117f, 8.0f, 1e30f, -1e30f, inf, -inf, std::nanf("")})
        x.push_back(v);
    x.resize((x.size() + 15) / 16 * 16, 0.5f);
    std::vector<float> y(x.size());

    for (const auto target : cskl::test::runnableTargets())
    {
        const cskl::test::ScopedTarget choice(target);
        HWY_DYNAMIC_DISPATCH(fastTanhOfAll)(x.data(), y.data(), static_cast<int>(x.size()));
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            const float one = pln::lanes::fastTanh(x[i]);
            if (std::isnan(one))
                ASSERT_TRUE(std::isnan(y[i])) << hwy::TargetName(target);
            else
                ASSERT_EQ(std::bit_cast<std::uint32_t>(y[i]), std::bit_cast<std::uint32_t>(one))
                    << x[i] << " in " << hwy::TargetName(target);
        }
    }
}

} // namespace
} // namespace pln::test
#endif // HWY_ONCE
