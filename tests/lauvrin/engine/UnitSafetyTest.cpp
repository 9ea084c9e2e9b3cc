#include "UnitRig.h"

#include "lauvrin/engine/FxInfo.h"

#include <common/DenormalGuard.h>
#include <support/AllocationGuard.h>
#include <support/Signals.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace
{
using lvtest::Values;

// Full-scale noise peaks: the band pass at Q 5 (× 1.6) and the largest reverb reach about 5;
// runaway feedback would go far beyond.
constexpr float kBound = 12.0f;

// One unit at one variant with every value at one end of its range (corner bit k: value k at 1).
struct Corner
{
    int type, variant, corner;

    Values normalised() const
    {
        Values u {};
        for (int k = 0; k < 4; ++k)
            u[static_cast<std::size_t>(k)] = (corner >> k) & 1 ? 1.0f : 0.0f;
        return u;
    }

    friend std::ostream& operator<<(std::ostream& out, const Corner& c)
    {
        return out << mqe::fxInfo(c.type).name << " variant " << c.variant << " corner " << c.corner;
    }
};

std::vector<Corner> everyCorner()
{
    std::vector<Corner> corners;
    for (int type = 0; type < mqe::kNumTypes; ++type)
        for (int variant = 0; variant < mqe::fxInfo(type).variants; ++variant)
            for (int corner = 0; corner < 16; ++corner)
                corners.push_back({ type, variant, corner });
    return corners;
}

class UnitCorners : public ::testing::TestWithParam<Corner>
{
};

// Full-scale white noise through every unit, variant and corner of its values, in calls of 1 to 32
// samples with the song playing (or stopped, at the slowest or fastest tempo): the output is finite
// and bounded, nothing allocates, and after a reset silence comes out as silence: no tail is left.
TEST_P(UnitCorners, FiniteBoundedNoAllocationAndResetClearsTheTail)
{
    const Corner& c = GetParam();
    cskl::ScopedDenormalGuard denormals;
    auto unit = lvtest::prepared(c.type);
    const Values u = c.normalised();
    const Values p = lvtest::physicalOf(c.type, u);
    const int length = 24000;
    auto left = cskl::test::noise(length, 100 + static_cast<std::uint32_t>(c.corner), 1.0f);
    auto right = cskl::test::noise(length, 200 + static_cast<std::uint32_t>(c.corner), 1.0f);

    const double bpm = c.corner % 3 == 0 ? 30.0 : (c.corner % 3 == 1 ? 300.0 : 120.0);
    mqe::FxContext context = lvtest::context(bpm, c.corner % 2 == 0, 3.7);
    const double beat = mqe::beatSamples(context.sampleRate, context.bpm);
    std::size_t allocations = 0;
    for (int start = 0, call = 0; start < length; ++call)
    {
        const int n = std::min(1 + (call * 7) % 32, length - start);
        {
            cskl::test::AllocationGuard guard;
            unit->process(left.data() + start, right.data() + start, n, p.data(), u.data(), c.variant, context);
            allocations += guard.allocations();
        }
        context.ppq += n / beat;
        start += n;
    }
    EXPECT_EQ(allocations, 0u);
    ASSERT_TRUE(cskl::test::allFinite(left.data(), length));
    ASSERT_TRUE(cskl::test::allFinite(right.data(), length));
    EXPECT_LT(std::max(cskl::test::peak(left.data(), length), cskl::test::peak(right.data(), length)), kBound);

    unit->reset();
    std::vector<float> quietLeft(8192, 0.0f), quietRight(8192, 0.0f);
    lvtest::run(*unit, quietLeft, quietRight, p, u, c.variant, context);
    EXPECT_EQ(cskl::test::peak(quietLeft.data(), 8192), 0.0f);
    EXPECT_EQ(cskl::test::peak(quietRight.data(), 8192), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(EveryUnit, UnitCorners, ::testing::ValuesIn(everyCorner()),
                         [](const ::testing::TestParamInfo<Corner>& corner) {
                             return std::string(mqe::fxInfo(corner.param.type).name) + "_v" + std::to_string(corner.param.variant)
                                  + "_c" + std::to_string(corner.param.corner);
                         });

// Any rate a host may run at: each unit prepared for it renders finite, bounded sound; a call of
// no samples changes nothing; a unit used before it was prepared does not fail.
TEST(UnitRates, EveryUnitRunsAtLowAndHighRatesAndBeforePreparation)
{
    for (int type = 0; type < mqe::kNumTypes; ++type)
        for (const double rate : { 22050.0, 96000.0, 192000.0 })
        {
            auto unit = lvtest::prepared(type, rate);
            const Values u { 0.5f, 0.5f, 0.5f, 0.5f };
            auto left = cskl::test::noise(16384, 7, 0.8f);
            auto right = cskl::test::noise(16384, 8, 0.8f);
            unit->process(left.data(), right.data(), 0, lvtest::physicalOf(type, u).data(), u.data(), 0, lvtest::context());
            lvtest::runNormalised(*unit, type, left, right, u, mqe::fxInfo(type).variants - 1,
                                  lvtest::context(120.0, true, 0.0, rate));
            EXPECT_TRUE(cskl::test::allFinite(left.data(), 16384)) << type << " at " << rate;
            EXPECT_LT(cskl::test::peak(left.data(), 16384), kBound) << type << " at " << rate;
        }
    for (int type = 0; type < mqe::kNumTypes; ++type)
    {
        auto unit = mqe::makeEffect(type);
        const Values u { 0.5f, 0.5f, 0.5f, 0.5f };
        auto left = cskl::test::noise(2048, 7, 0.8f);
        auto right = left;
        lvtest::runNormalised(*unit, type, left, right, u, 0, lvtest::context());
        EXPECT_TRUE(cskl::test::allFinite(left.data(), 2048)) << type;
    }
}
} // namespace
