// The rotary's float sines and cosines (lanes/FastSine.h) in every vector build this processor
// runs: within a tenth of a millionth of the exact values over a turn, every lane of a vector
// rounding as the first, and every build giving the baseline's bits.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/RotarySineTest.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "pellonar/engine/lanes/FastSine.h"

HWY_BEFORE_NAMESPACE();
namespace pln::test::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// The sines and cosines of `count` angles (a multiple of 16), a vector at a time.
void sinesAndCosines(const float* angles, float* sines, float* cosines, int count)
{
    const hn::ScalableTag<float> d;
    for (int n = 0; n < count; n += static_cast<int>(hn::Lanes(d)))
    {
        hn::Vec<decltype(d)> s, c;
        pln::lanes::HWY_NAMESPACE::sinCos(d, hn::LoadU(d, angles + n), s, c);
        hn::StoreU(s, d, sines + n);
        hn::StoreU(c, d, cosines + n);
    }
}
} // namespace pln::test::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "support/HighwayTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pln::test
{
HWY_EXPORT(sinesAndCosines);

namespace
{

constexpr int kBatch = 4096; // angles, each in a group of four

// The sines and cosines of the groups {a, a/2, a/4, a} for `count` angles a = first + k*1e-6.
void sinesOfBatch(double first, int count, std::vector<float>& sines, std::vector<float>& cosines)
{
    std::vector<float> angles;
    for (int k = 0; k < count; ++k)
    {
        const auto af = static_cast<float>(first + k * 1e-6);
        angles.insert(angles.end(), {af, 0.5f * af, 0.25f * af, af});
    }
    angles.resize(static_cast<std::size_t>(kBatch) * 4, 0.0f);
    sines.assign(angles.size(), 0.0f);
    cosines.assign(angles.size(), 0.0f);
    HWY_DYNAMIC_DISPATCH(sinesAndCosines)(angles.data(), sines.data(), cosines.data(), static_cast<int>(angles.size()));
}

TEST(FastSine, StaysWithinATenthOfAMillionthOverATurnInEveryBuild)
{
    double worstSine = 0.0, worstCosine = 0.0, worstOfDoubleAngle = 0.0;
    std::vector<float> sines, cosines, builtSines, builtCosines;
    const int total = static_cast<int>((2.0 * M_PI + 1e-9) / 1e-6) + 1;
    for (int start = 0; start < total; start += kBatch)
    {
        const int count = std::min(kBatch, total - start);
        const double first = start * 1e-6;
        {
            const cskl::test::ScopedTarget choice(cskl::test::baselineTarget());
            sinesOfBatch(first, count, sines, cosines);
        }
        for (int k = 0; k < count; ++k)
        {
            const double a = first + k * 1e-6;
            const double af = static_cast<float>(a);
            const auto i = static_cast<std::size_t>(4 * k);
            const float s = sines[i], c = cosines[i];
            worstSine = std::max(worstSine, std::fabs(s - std::sin(af)));
            worstCosine = std::max(worstCosine, std::fabs(c - std::cos(af)));
            worstOfDoubleAngle = std::max({worstOfDoubleAngle, std::fabs(s - std::sin(a)), std::fabs(c - std::cos(a))});
            // Lane 3 of each group holds lane 0's angle: every lane rounds as one.
            ASSERT_EQ(sines[i + 3], s) << a;
            ASSERT_EQ(cosines[i + 3], c) << a;
        }
        for (const auto target : cskl::test::runnableTargets())
        {
            const cskl::test::ScopedTarget choice(target);
            sinesOfBatch(first, count, builtSines, builtCosines);
            ASSERT_EQ(builtSines, sines) << hwy::TargetName(target) << " from " << first;
            ASSERT_EQ(builtCosines, cosines) << hwy::TargetName(target) << " from " << first;
        }
    }
    EXPECT_LT(worstSine, 9.4e-8);
    EXPECT_LT(worstCosine, 9.4e-8);
    // The rotor angles are doubles, rounded to float for their sines.
    EXPECT_LT(worstOfDoubleAngle, 2.6e-7);
}

} // namespace
} // namespace pln::test
#endif // HWY_ONCE
