// The directivity tables read a vector of cosines at a time (DirectivityReads.h), in every vector
// build this processor runs: each lane reads exactly what the scalar reading gives, for cosines of
// neighbouring samples (read from one stretch of the table), for scattered ones (read lane by
// lane), and for cosines outside -1..1, infinite or NaN.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/RotaryDirectivityTest.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "pellonar/engine/DirectivityReads.h"

HWY_BEFORE_NAMESPACE();
namespace tvq::test::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// `count` cosines (a multiple of 16) read from `table` and as the drum's line, a vector at a time.
void readTable(const DirectivityTable& table, const float* cosines, float* read, float* drum, int count)
{
    const hn::ScalableTag<float> d;
    for (int n = 0; n < count; n += static_cast<int>(hn::Lanes(d)))
    {
        const auto p = tvq::HWY_NAMESPACE::place(d, hn::LoadU(d, cosines + n));
        hn::StoreU(tvq::HWY_NAMESPACE::tableAt(d, table, p), d, read + n);
        hn::StoreU(tvq::HWY_NAMESPACE::drumGainAt(d, p), d, drum + n);
    }
}
} // namespace tvq::test::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "support/HighwayTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace tvq::test
{
HWY_EXPORT(readTable);

namespace
{

TEST(DirectivityReads, EveryLaneReadsAsTheScalarReadingInEveryBuild)
{
    DirectivityTable table;
    for (int i = 0; i <= DirectivityTable::kSteps; ++i)
    {
        const double u = static_cast<double>(i) / DirectivityTable::kSteps;
        table.entries[static_cast<std::size_t>(i)] =
            i < DirectivityTable::kSteps ? static_cast<float>(0.6 + 0.4 * std::pow(u, 1.3)) : 1.0f;
    }
    table.seal();

    std::vector<float> cosines;
    // Neighbouring samples of a spinning rotor, fast and slow, through every part of the table.
    for (const double step : {9e-4, 1e-4, 3e-2})
        for (int n = 0; n < 8192; ++n)
            cosines.push_back(static_cast<float>(std::cos(0.3 + step * n)));
    // Scattered, and past the ends.
    std::mt19937 random(17u);
    std::uniform_real_distribution<float> anywhere(-1.3f, 1.3f);
    for (int n = 0; n < 8192; ++n)
        cosines.push_back(anywhere(random));
    const float inf = std::numeric_limits<float>::infinity();
    for (const float c : {std::nanf(""), -inf, inf, -1.0f, 1.0f, 0.0f, -0.0f, 0.99999994f, -0.99999994f, 2.0f, -2.0f})
        cosines.push_back(c);
    cosines.resize((cosines.size() + 15) / 16 * 16, 0.5f);

    for (const auto target : cskl::test::runnableTargets())
    {
        const cskl::test::ScopedTarget choice(target);
        std::vector<float> read(cosines.size()), drum(cosines.size());
        HWY_DYNAMIC_DISPATCH(readTable)(table, cosines.data(), read.data(), drum.data(), static_cast<int>(cosines.size()));
        for (std::size_t i = 0; i < cosines.size(); ++i)
        {
            ASSERT_EQ(read[i], table.at(cosines[i])) << hwy::TargetName(target) << " at " << cosines[i];
            ASSERT_EQ(drum[i], DrumDirectivity::at(cosines[i])) << hwy::TargetName(target) << " at " << cosines[i];
        }
    }
}

} // namespace
} // namespace tvq::test
#endif // HWY_ONCE
