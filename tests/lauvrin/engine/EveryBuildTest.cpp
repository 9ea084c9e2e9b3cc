// Every vector build of the units this machine runs (Highway's targets: AVX-512, AVX2, ...) gives
// the same samples, bit for bit, as the baseline build.

#include "UnitRig.h"

#include "support/HighwayTargets.h"
#include "support/SameBits.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr int kReverb = 6, kPhaser = 7, kRingmod = 8, kPitch = 9, kTape = 11, kReverse = 14, kShimmer = 15;

using ScopedBuild = cskl::test::ScopedTarget;

struct Rendered
{
    std::vector<float> left, right;
};

// Noise with a loud burst through one unit in calls of 1 to 40 samples, its values moving.
Rendered render(int type, int variant)
{
    // A fresh unit per render, so that no state from one build reaches the next.
    auto unit = lvtest::prepared(type);
    const int length = 24000;
    Rendered out { cskl::test::noise(length, 11u, 0.5f), cskl::test::noise(length, 12u, 0.5f) };
    // The burst is on the left channel only, which also makes the two channels differ strongly.
    for (int n = 6000; n < 6500; ++n)
        out.left[static_cast<std::size_t>(n)] *= 8.0f;
    auto ctx = lvtest::context();
    int call = 0;
    for (int start = 0; start < length; ++call)
    {
        // Lengths run 1, 8, 15, 22, 29, 36, 3 and so on, so blocks often end partway through a
        // vector. The minimum trims the last call to the end of the buffer.
        const int n = std::min(1 + (call * 7) % 40, length - start);
        const float moving = 0.5f + 0.5f * std::sin(0.01f * static_cast<float>(call));
        // All four values stay within 0 to 1 for any position of the sine; the third covers 0.3 to
        // 0.7.
        const lvtest::Values normalised { moving, 1.0f - moving, 0.3f + 0.4f * moving, moving * moving };
        const auto physical = lvtest::physicalOf(type, normalised);
        unit->process(out.left.data() + start, out.right.data() + start, n, physical.data(), normalised.data(), variant, ctx);
        start += n;
    }
    return out;
}

using cskl::test::sameBits;

TEST(EveryBuild, UnitsWithVectorLoopsGiveTheBaselineSamples)
{
    const auto targets = cskl::test::runnableTargets();
    ASSERT_FALSE(targets.empty());
    const struct
    {
        int type, variant;
    } cases[] = { { kReverb, 0 }, { kPhaser, 0 }, { kPhaser, 1 }, { kPhaser, 2 }, { kRingmod, 0 }, { kRingmod, 1 }, { kPitch, 0 },
                  { kPitch, 1 },  { kTape, 0 },    { kReverse, 0 }, { kShimmer, 0 }, { kShimmer, 1 } };
    for (const auto& c : cases)
    {
        Rendered baseline;
        {
            const ScopedBuild build(targets.back());
            // Takes the last target in the list as the baseline. The inner braces end this choice
            // of build before the loop below makes its own.
            baseline = render(c.type, c.variant);
        }
        // The baseline is in this list too, so its own second render must also repeat bit for bit.
        for (const auto target : targets)
        {
            const ScopedBuild build(target);
            const Rendered got = render(c.type, c.variant);
            EXPECT_TRUE(sameBits(got.left, baseline.left) && sameBits(got.right, baseline.right))
                << mqe::fxInfo(c.type).name << " variant " << c.variant << " in the " << hwy::TargetName(target) << " build";
        }
    }
}
} // namespace
