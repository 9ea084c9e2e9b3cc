// Mute, polarity and level changes glide through the 20 ms gain smoother: the output moves
// through zero without a step, so a host automating them never hears a click.

#include "DeckRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace bvx::test
{
namespace
{

struct RampCase
{
    std::string name;
    TapeDeck::Settings before, after;
    float startGain, endGain;
};

// Test names in failure messages instead of byte dumps.
std::ostream& operator<< (std::ostream& os, const RampCase& c)
{
    return os << c.name;
}

TapeDeck::Settings with (bool mute, bool invert, float levelDb = 0.0f)
{
    TapeDeck::Settings s;
    s.mute = mute;
    s.invert = invert;
    s.levelDb = levelDb;
    return s;
}

class GainRamp : public ::testing::TestWithParam<RampCase>
{
};

TEST_P (GainRamp, MovesExponentiallyOver20msWithoutAStep)
{
    const auto& c = GetParam();
    auto deck = preparedDeck (c.before);

    // A DC input shows the gain itself once the 23-sample alignment has passed.
    const int settle = samplesForMs (100);
    const int n = settle + samplesForMs (400);
    const std::vector<float> dc (static_cast<size_t> (n), 1.0f);
    StereoSignal out { std::vector<float> (dc.size(), 0.0f), std::vector<float> (dc.size(), 0.0f) };

    renderRange (*deck, DeckPath::stereo, dc, dc, out, 0, settle, 64);
    ASSERT_FLOAT_EQ (out.left[static_cast<size_t> (settle - 1)], c.startGain);
    deck->settings = c.after;
    renderRange (*deck, DeckPath::stereo, dc, dc, out, settle, n, 64);

    // The change reaches the output 23 samples after it was made.
    const int change = settle + fixedDelay;
    const float swing = std::abs (c.endGain - c.startGain);
    const float stepLimit = 1.05f * swing * static_cast<float> (1.0 - std::exp (-1.0 / (0.020 * testSampleRate)));

    for (int i = settle; i < n; ++i)
    {
        const auto k = static_cast<size_t> (i);
        ASSERT_EQ (out.left[k], out.right[k]) << "channels differ at " << i;
        ASSERT_LE (std::abs (out.left[k] - out.left[k - 1]), stepLimit) << "step at sample " << i;
    }

    // One time constant (20 ms) after the change the output has covered 1 - 1/e of the way.
    const float at20ms = out.left[static_cast<size_t> (change + samplesForMs (20))];
    const float expected = c.endGain + (c.startGain - c.endGain) * std::exp (-1.0f);
    EXPECT_NEAR (at20ms, expected, 0.01f * swing);

    // Between 5 and 20 ms a polarity flip crosses zero (ln 2 x 20 ms = 13.9 ms).
    if (c.startGain * c.endGain < 0.0f)
    {
        EXPECT_EQ (std::signbit (out.left[static_cast<size_t> (change + samplesForMs (5))]), std::signbit (c.startGain));
        EXPECT_EQ (std::signbit (out.left[static_cast<size_t> (change + samplesForMs (20))]), std::signbit (c.endGain));
    }

    // The single-precision smoother settles within a few float steps of its target
    // (about 3e-5 below unity, -0.0003 dB), not exactly on it.
    EXPECT_NEAR (out.left.back(), c.endGain, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P (
    TapeDeck, GainRamp,
    ::testing::Values (
        RampCase { "Mute", with (false, false), with (true, false), 1.0f, 0.0f },
        RampCase { "Unmute", with (true, false), with (false, false), 0.0f, 1.0f },
        RampCase { "Invert", with (false, false), with (false, true), 1.0f, -1.0f },
        RampCase { "InvertAtMinus6dB", with (false, false, -6.0f), with (false, true, -6.0f), 0.50118723f, -0.50118723f },
        RampCase { "MuteWhileInverted", with (false, true), with (true, true), -1.0f, 0.0f },
        RampCase { "LevelToSilenceFloor", with (false, false), with (false, false, -60.0f), 1.0f, 0.0f }),
    [] (const auto& info) { return info.param.name; });

} // namespace
} // namespace bvx::test
