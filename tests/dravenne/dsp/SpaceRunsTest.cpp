// The space reverb takes its samples in runs (its lines written ahead of their reads, the room's
// lines as vector lanes, one build per processor family): how a host cuts its blocks and which
// build the processor runs must not change a single sample.

#include "dravenne/dsp/Space.h"

#include "support/Signals.h"
// The choice of Highway build, shared with the Pellonar engine's tests.
#include "support/HighwayTargets.h"
#include "support/SameBits.h"

#include <gtest/gtest.h>

#include <hwy/targets.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace dvn::test
{
namespace
{

struct Return
{
    std::vector<float> left, right;
};

using cskl::test::firstDifference;
using cskl::test::sameBits;

// Renders `send` in calls whose sizes `nextSize` picks (1..256).
template <typename NextSize>
Return render(Space& space, const std::vector<float>& send, NextSize nextSize)
{
    Return out { std::vector<float>(send.size()), std::vector<float>(send.size()) };
    const int total = static_cast<int>(send.size());
    for (int start = 0, call = 0; start < total; ++call)
    {
        const int n = std::min(nextSize(call), total - start);
        space.process(send.data() + start, out.left.data() + start, out.right.data() + start, n);
        start += n;
    }
    return out;
}

// A space prepared at `sampleRate` and settled at `amount` (its glides come to rest).
std::unique_ptr<Space> settledSpace(double sampleRate, float amount)
{
    auto space = std::make_unique<Space>();
    space->prepare(sampleRate);
    space->ramp.setTarget(amount);
    const int settle = static_cast<int>(3.0 * sampleRate);
    render(*space, cskl::test::silence(settle), [](int) { return 256; });
    return space;
}

struct RunCase
{
    double sampleRate;
    float amount;
};

class SpaceRuns : public ::testing::TestWithParam<RunCase>
{
};

// Once settled, the space is the same whatever the call sizes: 256 at a time, one at a time, or
// sizes that never line up with its chunks. At 2 kHz its lines are shorter than a chunk, so the
// runs are cut short by the lines' own lengths.
TEST_P(SpaceRuns, CallSizesDoNotChangeTheSound)
{
    const auto c = GetParam();
    const auto send = cskl::test::noise(static_cast<int>(0.75 * c.sampleRate), 31, 0.7f);

    auto whole = settledSpace(c.sampleRate, c.amount);
    const Return reference = render(*whole, send, [](int) { return 256; });
    EXPECT_GT(cskl::test::peak(reference.left.data(), static_cast<int>(send.size())), 0.0f);

    const std::vector<int (*)(int)> cuts = {
        [](int) { return 1; },
        [](int call) { return 1 + (call * 37) % 256; },
        [](int call) { return call % 3 == 0 ? 17 : 31; },
    };
    for (std::size_t k = 0; k < cuts.size(); ++k)
    {
        auto space = settledSpace(c.sampleRate, c.amount);
        const Return out = render(*space, send, cuts[k]);
        EXPECT_EQ(firstDifference(out.left, reference.left), -1) << "cut " << k;
        EXPECT_EQ(firstDifference(out.right, reference.right), -1) << "cut " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(RatesAndRooms, SpaceRuns,
                         ::testing::Values(RunCase { 48000.0, 0.12f }, RunCase { 48000.0, 0.8f },
                                           RunCase { 44100.0, 1.0f }, RunCase { 96000.0, 0.5f },
                                           RunCase { 2000.0, 0.3f }, RunCase { 2000.0, 0.9f }));

// The amount moving over the whole range (glides, hand-over, plate growth) in calls of every size.
Return renderMoving(double sampleRate)
{
    Space space;
    space.prepare(sampleRate);
    const auto send = cskl::test::noise(static_cast<int>(2.0 * sampleRate), 57, 0.6f);
    const float amounts[] = { 0.3f, 0.05f, 0.66f, 0.8f, 1.0f, 0.74f, 0.0f, 0.95f };
    int next = 0;
    const int every = static_cast<int>(send.size()) / 8;
    int done = 0;
    return render(space, send, [&](int call) {
        const int n = 1 + (call * 53) % 256;
        if (done >= next * every && next < 8)
            space.ramp.setTarget(amounts[next++]);
        done += n;
        return n;
    });
}

TEST(SpaceBuilds, EveryBuildThisProcessorRunsGivesTheBaselineSamples)
{
    const auto targets = cskl::test::runnableTargets();
    ASSERT_FALSE(targets.empty());
    for (const double sampleRate : { 48000.0, 2000.0 })
    {
        Return baseline;
        {
            const cskl::test::ScopedTarget only(cskl::test::baselineTarget());
            baseline = renderMoving(sampleRate);
        }
        for (const auto target : targets)
        {
            const cskl::test::ScopedTarget chosen(target);
            const Return out = renderMoving(sampleRate);
            EXPECT_TRUE(sameBits(out.left, baseline.left)) << hwy::TargetName(target) << " at " << sampleRate;
            EXPECT_TRUE(sameBits(out.right, baseline.right)) << hwy::TargetName(target) << " at " << sampleRate;
        }
    }
}

} // namespace
} // namespace dvn::test
