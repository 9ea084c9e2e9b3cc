// Every vector build of the deck this machine runs (Highway's targets: AVX-512, AVX2, ...) gives
// the same samples, bit for bit, as the baseline build: on all three paths, with every stage
// switching on and off mid-block, in blocks of every size, and with the delay at the far end of
// the delay line.

#include "DeckRender.h"
#include "support/HighwayTargets.h"
#include "support/SameBits.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace bvx::test
{
namespace
{

using cskl::test::runnableTargets;
using cskl::test::ScopedTarget;

struct Scene
{
    std::string name;
    DeckPath path;
    double sampleRate;
    float delayMs;
};

std::ostream& operator<< (std::ostream& os, const Scene& s)
{
    return os << s.name;
}

// Ten seconds through a deck whose every stage moves: drive, shape, pan, spread, cut filters,
// mute and polarity change between blocks of 1 to 700 samples, and the input has loud bursts
// that drive the saturation hard.
StereoSignal renderScene (const Scene& scene)
{
    TapeDeck::Settings s;
    s.delayMs = scene.delayMs;
    s.depthMs = 2.5f;
    s.rateHz = 1.3f;
    s.wow = 0.6f;
    s.flutter = 0.5f;
    s.spread = 0.4f;
    s.drive = 0.7f;
    s.pan = -0.4f;
    auto deck = preparedDeck (s, 1234, scene.sampleRate);

    const int length = static_cast<int> (10.0 * scene.sampleRate);
    auto inL = cskl::test::noise (length, 31, 0.5f);
    auto inR = cskl::test::noise (length, 32, 0.5f);
    for (int i = length / 3; i < length / 3 + length / 20; ++i)
        inL[static_cast<size_t> (i)] *= 12.0f;

    StereoSignal out { std::vector<float> (inL.size(), 0.0f), std::vector<float> (inL.size(), 0.0f) };
    std::uint32_t blocks = 99;
    int block = 0;
    for (int start = 0; start < length; ++block)
    {
        blocks = blocks * 1664525u + 1013904223u;
        const int n = std::min (block % 5 == 0 ? 512 : 1 + static_cast<int> (blocks >> 8) % 700, length - start);

        auto& t = deck->settings;
        switch (block % 40)
        {
            case 7: t.drive = 0.0f; t.shape = TapeDeck::triangle; t.pan = 0.0f; break;
            case 13: t.drive = 1.0f; t.lowCutHz = 300.0f; t.highCutHz = 5000.0f; t.spread = 1.0f; break;
            case 19: t.mute = true; t.shape = TapeDeck::random; t.depthMs = 8.0f; break;
            case 23: t.mute = false; t.invert = true; t.pan = 1.0f; t.wow = 0.0f; break;
            case 31: t.drive = 0.3f; t.lowCutHz = 20.0f; t.highCutHz = 20000.0f; t.shape = TapeDeck::sine; break;
            case 37: t.invert = false; t.pan = -0.4f; t.wow = 1.0f; t.flutter = 0.0f; t.spread = 0.0f; break;
            default: break;
        }
        deck->updateFilters();

        renderRange (*deck, scene.path, inL, inR, out, start, start + n, n);
        start += n;
    }
    return out;
}

using cskl::test::firstDifference;

class EveryTarget : public ::testing::TestWithParam<Scene>
{
};

TEST_P (EveryTarget, RendersTheBaselineSamplesBitForBit)
{
    const auto targets = runnableTargets();
    ASSERT_FALSE (targets.empty());

    StereoSignal baseline;
    {
        const ScopedTarget only (targets.back());
        baseline = renderScene (GetParam());
    }
    float loudest = 0.0f;
    for (const float x : baseline.left)
        loudest = std::max (loudest, std::abs (x));
    ASSERT_GT (loudest, 0.1f) << "the scene must make sound to compare";

    for (size_t k = 0; k + 1 < targets.size(); ++k)
    {
        const ScopedTarget chosen (targets[k]);
        const auto rendered = renderScene (GetParam());
        EXPECT_EQ (firstDifference (rendered.left, baseline.left), -1) << hwy::TargetName (targets[k]);
        EXPECT_EQ (firstDifference (rendered.right, baseline.right), -1) << hwy::TargetName (targets[k]);
    }
}

INSTANTIATE_TEST_SUITE_P (
    TapeDeck, EveryTarget,
    ::testing::Values (Scene { "StereoModulatedAndDriven", DeckPath::stereo, 48000.0, 25.0f },
                       Scene { "MonoToStereo", DeckPath::monoToStereo, 44100.0, 12.0f },
                       Scene { "Mono", DeckPath::mono, 96000.0, 40.0f },
                       // The delay line's far end: reads there overlap the block's own writes.
                       Scene { "LongestDelay", DeckPath::stereo, 53960.0, 151.62f }),
    [] (const auto& info) { return info.param.name; });

} // namespace
} // namespace bvx::test
