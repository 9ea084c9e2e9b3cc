// Every vector build of the engine's chunk steps this machine runs (Highway's targets: AVX-512,
// AVX2, SSE4 and the one-lane baseline) must give the same samples and frames, bit for bit.

#include "sollweir/engine/Engine.h"

#include "common/DenormalGuard.h"
// The choice of Highway build, shared with the Pellonar engine's tests.
#include "support/HighwayTargets.h"
#include "support/SameBits.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <hwy/targets.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
struct Rendering
{
    std::vector<float> left, right;
    std::vector<float> frames; // target, tide and gate of each frame in a row
};

// Noise, a near-silent stretch and a sweep through a seeded engine, in blocks of uneven sizes,
// with the settings changed half way; stereo or mono.
Rendering render(double sampleRate, bool stereo)
{
    const cskl::ScopedDenormalGuard denormals;
    const int quarter = static_cast<int>(0.4 * sampleRate);
    Rendering out;
    out.left = cskl::test::noise(quarter, 5u, 0.4f);
    const auto quiet = cskl::test::noise(quarter / 2, 6u, 0.002f);
    const auto sweep = cskl::test::sweep(quarter, 40.0, 16000.0, sampleRate, 0.5f);
    out.left.insert(out.left.end(), quiet.begin(), quiet.end());
    out.left.insert(out.left.end(), sweep.begin(), sweep.end());
    out.right = out.left;
    std::reverse(out.right.begin(), out.right.end());

    auto engine = std::make_unique<slw::Engine>();
    engine->seed = 0x1234567u;
    engine->settings = { 0.8f, 0.05f, 1.0f, 0.7f, 0.9f, 0.6f };
    engine->prepare(sampleRate);

    const int total = static_cast<int>(out.left.size());
    const int sizes[] = { 512, 97, 300, 1, 64, 33 };
    slw::Engine::Frame frames[256];
    for (int start = 0, k = 0; start < total; ++k)
    {
        const int n = std::min(sizes[k % 6], total - start);
        if (start >= total / 2)
            engine->settings = { 0.3f, 0.6f, 0.8f, 0.2f, 1.0f, 0.5f };
        float* channels[2] = { out.left.data() + start, out.right.data() + start };
        engine->process(channels, stereo ? 2 : 1, n, stereo ? 2 : 1);
        for (int got; (got = engine->readFrames(frames, 256)) > 0;)
            for (int i = 0; i < got; ++i)
                out.frames.insert(out.frames.end(), { frames[i].target, frames[i].tide, frames[i].gate });
        start += n;
    }
    return out;
}
} // namespace

TEST(SollweirEngineBuilds, EveryBuildThisProcessorRunsGivesTheBaselineSamples)
{
    const auto targets = cskl::test::runnableTargets();
    ASSERT_FALSE(targets.empty());
    for (const double sampleRate : { 48000.0, 96000.0 })
        for (const bool stereo : { true, false })
        {
            Rendering baseline;
            {
                const cskl::test::ScopedTarget only(cskl::test::baselineTarget());
                baseline = render(sampleRate, stereo);
            }
            for (const auto target : targets)
            {
                const cskl::test::ScopedTarget chosen(target);
                const Rendering out = render(sampleRate, stereo);
                const auto where = std::string(hwy::TargetName(target)) + (stereo ? " stereo at " : " mono at ")
                                   + std::to_string(static_cast<int>(sampleRate));
                EXPECT_TRUE(cskl::test::sameBits(out.left, baseline.left))
                    << where << ", first difference at " << cskl::test::firstDifference(out.left, baseline.left);
                if (stereo)
                {
                    EXPECT_TRUE(cskl::test::sameBits(out.right, baseline.right)) << where;
                }
                EXPECT_TRUE(cskl::test::sameBits(out.frames, baseline.frames)) << where;
                EXPECT_GE(out.frames.size(), 3u * 100u) << where; // a frame every 10 ms of the second
            }
        }
}
