// The delay modulation a listener hears as pitch movement: LFO shapes and their crossfade,
// the reach of depth, wow and flutter, stereo spread, and the published head delay and
// tape speed. One-sample blocks make currentDelayMs a per-sample trace of the left delay.

#include "DeckRender.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

namespace bvx::test
{
namespace
{

constexpr float nominalMs = 20.0f;

TapeDeck::Settings modulated (int shape, float depthMs, float rateHz = 2.0f)
{
    TapeDeck::Settings s;
    s.delayMs = nominalMs;
    s.depthMs = depthMs;
    s.rateHz = rateHz;
    s.shape = shape;
    return s;
}

// The left delay deviation in ms for each of the next n samples.
std::vector<float> delayTrace (TapeDeck& deck, int n)
{
    std::vector<float> trace;
    trace.reserve (static_cast<size_t> (n));
    const float in = 0.0f;
    float out = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        deck.process (&in, nullptr, &out, nullptr, 1);
        trace.push_back (deck.currentDelayMs - nominalMs);
    }
    return trace;
}

struct ShapeSwitch
{
    std::string name;
    int from, to;
};

// Test names in failure messages instead of byte dumps.
std::ostream& operator<< (std::ostream& os, const ShapeSwitch& c)
{
    return os << c.name;
}

class ShapeCrossfade : public ::testing::TestWithParam<ShapeSwitch>
{
};

TEST_P (ShapeCrossfade, GlidesFromOldToNewShapeOver80ms)
{
    const auto& c = GetParam();
    constexpr float depth = 5.0f;
    const int before = samplesForMs (310);
    const int fade = samplesForMs (80);
    const int after = fade + samplesForMs (200);

    auto oldShape = preparedDeck (modulated (c.from, depth));
    auto newShape = preparedDeck (modulated (std::clamp (c.to, 0, 2), depth));
    auto switched = preparedDeck (modulated (c.from, depth));

    delayTrace (*oldShape, before);
    delayTrace (*newShape, before);
    delayTrace (*switched, before);
    const float lastBefore = switched->currentDelayMs - nominalMs;

    switched->settings.shape = c.to;
    const auto oldTrace = delayTrace (*oldShape, after);
    const auto newTrace = delayTrace (*newShape, after);
    const auto trace = delayTrace (*switched, after);

    // Continuous: a sample-to-sample change no larger than the LFO's own slope plus the
    // crossfade's share, where a plain switch would jump by up to the whole depth.
    float previous = lastBefore;
    for (int i = 0; i < after; ++i)
    {
        const auto k = static_cast<size_t> (i);
        ASSERT_LE (std::abs (trace[k] - previous), 0.001f * depth) << "jump at sample " << i;
        previous = trace[k];

        if (i < fade)
        {
            const float progress = static_cast<float> (i) / static_cast<float> (fade);
            const float expected = oldTrace[k] + progress * (newTrace[k] - oldTrace[k]);
            ASSERT_NEAR (trace[k], expected, 0.002f * depth) << "mid-fade sample " << i;
        }
        else if (i > fade + 1)
        {
            ASSERT_EQ (trace[k], newTrace[k]) << "not on the new shape at sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    TapeDeck, ShapeCrossfade,
    ::testing::Values (ShapeSwitch { "SineToRandom", TapeDeck::sine, TapeDeck::random },
                       ShapeSwitch { "RandomToTriangle", TapeDeck::random, TapeDeck::triangle },
                       ShapeSwitch { "TriangleToSine", TapeDeck::triangle, TapeDeck::sine },
                       ShapeSwitch { "SineToOutOfRangeShapeActsAsRandom", TapeDeck::sine, 7 }),
    [] (const auto& info) { return info.param.name; });

struct Reach
{
    std::string name;
    TapeDeck::Settings settings;
    float limitMs;   // the deviation never exceeds this
    float minSpanMs; // and covers at least this range in two seconds
};

// Test names in failure messages instead of byte dumps.
std::ostream& operator<< (std::ostream& os, const Reach& c)
{
    return os << c.name;
}

TapeDeck::Settings withWow (float wow, float flutter)
{
    TapeDeck::Settings s;
    s.delayMs = nominalMs;
    s.wow = wow;
    s.flutter = flutter;
    return s;
}

class ModulationReach : public ::testing::TestWithParam<Reach>
{
};

TEST_P (ModulationReach, StaysWithinItsDepthAndUsesIt)
{
    const auto& c = GetParam();
    auto deck = preparedDeck (c.settings);
    const auto trace = delayTrace (*deck, samplesForMs (2000));
    const auto [lo, hi] = std::minmax_element (trace.begin(), trace.end());
    EXPECT_GE (*lo, -c.limitMs - 1e-4f);
    EXPECT_LE (*hi, c.limitMs + 1e-4f);
    EXPECT_GE (*hi - *lo, c.minSpanMs);
}

INSTANTIATE_TEST_SUITE_P (
    TapeDeck, ModulationReach,
    ::testing::Values (Reach { "SineDepth5ms", modulated (TapeDeck::sine, 5.0f), 5.0f, 9.99f },
                       Reach { "TriangleDepth5ms", modulated (TapeDeck::triangle, 5.0f), 5.0f, 9.99f },
                       Reach { "RandomDepth5ms", modulated (TapeDeck::random, 5.0f), 5.0f, 2.0f },
                       Reach { "FullWowIsAtMost1500us", withWow (1.0f, 0.0f), 1.5f, 0.75f },
                       Reach { "FullFlutterIsAtMost120us", withWow (0.0f, 1.0f), 0.12f, 0.05f }),
    [] (const auto& info) { return info.param.name; });

TEST (TapeDeckModulation, RateAbove20HzActsAs20Hz)
{
    auto fast = preparedDeck (modulated (TapeDeck::sine, 3.0f, 500.0f));
    auto limit = preparedDeck (modulated (TapeDeck::sine, 3.0f, 20.0f));
    EXPECT_EQ (delayTrace (*fast, 5000), delayTrace (*limit, 5000));
}

// A linear ramp survives Catmull-Rom interpolation unchanged, so the output of a ramp input
// reveals each channel's delay sample by sample.
std::vector<double> delaysFromRamp (const std::vector<float>& ramp, const std::vector<float>& out, int from)
{
    std::vector<double> d;
    for (size_t i = static_cast<size_t> (from); i < out.size(); ++i)
        d.push_back (static_cast<double> (ramp[i]) - static_cast<double> (out[i]));
    return d;
}

TEST (TapeDeckModulation, SpreadZeroModulatesBothChannelsAlike)
{
    auto s = withWow (1.0f, 1.0f);
    s.depthMs = 4.0f;
    s.shape = TapeDeck::random;
    auto deck = preparedDeck (s);
    const auto in = cskl::test::noise (48000, 5);
    const auto out = renderStereo (*deck, in, in);
    EXPECT_EQ (out.left, out.right);
}

TEST (TapeDeckModulation, SpreadOneRunsTheRightLfoHalfACycleAhead)
{
    auto s = modulated (TapeDeck::sine, 4.0f, 3.0f);
    s.spread = 1.0f;
    auto deck = preparedDeck (s);

    std::vector<float> ramp (48000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float> (i);
    const auto out = renderStereo (*deck, ramp, ramp);

    const int settled = 2000; // past the longest delay
    const auto left = delaysFromRamp (ramp, out.left, settled);
    const auto right = delaysFromRamp (ramp, out.right, settled);
    const double centre = fixedDelay + nominalMs * 48.0;
    double largest = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        // Opposite phases: the two deviations mirror each other around the nominal delay.
        ASSERT_NEAR (left[i] + right[i], 2.0 * centre, 0.02) << "sample " << i;
        largest = std::max (largest, std::abs (left[i] - centre));
    }
    EXPECT_NEAR (largest, 4.0 * 48.0, 0.5);
}

TEST (TapeDeckModulation, SpreadOneDecorrelatesTheRightWowAndFlutter)
{
    auto s = withWow (1.0f, 1.0f);
    s.spread = 1.0f;
    auto deck = preparedDeck (s);
    const auto in = cskl::test::noise (48000, 5);
    const auto out = renderStereo (*deck, in, in);
    EXPECT_NE (out.left, out.right);
}

TEST (TapeDeckModulation, PublishesHeadDelayAndTapeSpeed)
{
    TapeDeck::Settings s;
    s.delayMs = 20.0f;
    auto deck = preparedDeck (s);
    std::vector<float> in (512, 0.0f), outL (512), outR (512);
    const auto block = [&] { deck->process (in.data(), nullptr, outL.data(), outR.data(), 512); };

    block();
    EXPECT_NEAR (deck->currentDelayMs, 20.0f, 1e-4f);
    EXPECT_EQ (deck->tapeSpeed, 1.0f);

    // A growing delay reads as slower tape, a shrinking one as faster, then it settles.
    deck->settings.delayMs = 40.0f;
    block();
    EXPECT_LT (deck->tapeSpeed, 0.9f);
    for (int i = 0; i < 100; ++i)
        block();
    EXPECT_NEAR (deck->currentDelayMs, 40.0f, 0.01f);
    EXPECT_NEAR (deck->tapeSpeed, 1.0f, 1e-4f);

    deck->settings.delayMs = 20.0f;
    block();
    EXPECT_GT (deck->tapeSpeed, 1.1f);
    const float speed = deck->tapeSpeed;

    // A one-sample block keeps the speed; an empty block also reports no delay.
    deck->process (in.data(), nullptr, outL.data(), outR.data(), 1);
    EXPECT_EQ (deck->tapeSpeed, speed);
    EXPECT_GT (deck->currentDelayMs, 20.0f);
    deck->process (in.data(), nullptr, outL.data(), outR.data(), 0);
    EXPECT_EQ (deck->tapeSpeed, speed);
    EXPECT_EQ (deck->currentDelayMs, 0.0f);
}

} // namespace
} // namespace bvx::test
