// The deck's modulation sample by sample against the plain reference deck: wow segments, flutter
// rates and depth, the oscillator's shapes and spread, the delay smoother and the cut switches.
// A tone mix through a modulated delay turns every difference in the delay into a difference in
// the samples, so a render that agrees with the reference follows its generators exactly.

#include "DeckRender.h"
#include "ReferenceTapeDeck.h"
#include "ToneMix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace bvx::test
{
namespace
{

using reference::DeckSettings;
using reference::ReferenceTapeDeck;
using reference::toneMix;

TapeDeck::Settings toDeck (const DeckSettings& s)
{
    TapeDeck::Settings d;
    d.delayMs = s.delayMs;
    d.rateHz = s.rateHz;
    d.depthMs = s.depthMs;
    d.wow = s.wow;
    d.flutter = s.flutter;
    d.drive = s.drive;
    d.lowCutHz = s.lowCutHz;
    d.highCutHz = s.highCutHz;
    d.levelDb = s.levelDb;
    d.pan = s.pan;
    d.invert = s.invert;
    d.mute = s.mute;
    d.spread = s.spread;
    d.shape = s.shape;
    return d;
}

struct ReferenceCase
{
    std::string name;
    DeckSettings first;  // from preparation on
    DeckSettings second; // written halfway through
    DeckPath path;
    unsigned int seed;
    double sampleRate;
};

// Test names in failure messages instead of byte dumps.
std::ostream& operator<< (std::ostream& os, const ReferenceCase& c)
{
    return os << c.name;
}

DeckSettings at20ms (float wow, float flutter, float depthMs = 0.0f, int shape = 0, float rateHz = 0.5f)
{
    DeckSettings s;
    s.delayMs = 20.0f;
    s.wow = wow;
    s.flutter = flutter;
    s.depthMs = depthMs;
    s.shape = shape;
    s.rateHz = rateHz;
    return s;
}

template <class Change>
DeckSettings with (DeckSettings s, Change change)
{
    change (s);
    return s;
}

std::vector<ReferenceCase> cases()
{
    const auto wow = at20ms (1.0f, 0.0f);
    const auto flutter = at20ms (0.0f, 1.0f);
    const auto sine = at20ms (0.4f, 0.6f, 3.0f, 0, 1.3f);
    const auto random = at20ms (0.7f, 0.5f, 4.0f, 2, 2.7f);
    return {
        { "WowAlone", wow, with (wow, [] (auto& s) { s.wow = 0.3f; }), DeckPath::mono, 4097, 48000.0 },
        { "FlutterAlone", flutter, with (flutter, [] (auto& s) { s.flutter = 0.4f; }), DeckPath::mono, 8194, 48000.0 },
        { "WowAndFlutterStereoSpread", with (at20ms (1.0f, 1.0f), [] (auto& s) { s.spread = 0.6f; }),
          with (at20ms (1.0f, 1.0f), [] (auto& s) { s.spread = 0.2f; }), DeckPath::stereo, 12291, 48000.0 },
        { "SineWithWowAndFlutterPanned", sine, with (sine, [] (auto& s) { s.pan = 0.4f; s.rateHz = 0.6f; }),
          DeckPath::monoToStereo, 4097, 48000.0 },
        { "RandomShapeStereoSpread", with (random, [] (auto& s) { s.spread = 0.35f; }),
          with (random, [] (auto& s) { s.spread = 1.0f; s.pan = -0.3f; }), DeckPath::stereo, 8194, 48000.0 },
        { "TriangleThenSine", at20ms (0.2f, 0.3f, 2.5f, 1, 3.0f), at20ms (0.2f, 0.3f, 2.5f, 0, 3.0f), DeckPath::stereo,
          12291, 48000.0 },
        { "DelayAndDepthSteps", at20ms (0.5f, 0.5f, 1.0f, 0, 0.8f),
          with (at20ms (0.5f, 0.5f, 6.0f, 0, 0.8f), [] (auto& s) { s.delayMs = 55.0f; }), DeckPath::mono, 4097, 48000.0 },
        { "LowCutJustAboveItsSwitch", with (wow, [] (auto& s) { s.lowCutHz = 20.6f; }),
          with (wow, [] (auto& s) { s.lowCutHz = 20.4f; }), DeckPath::mono, 4097, 48000.0 },
        { "LowCutJustBelowItsSwitch", with (wow, [] (auto& s) { s.lowCutHz = 20.4f; }),
          with (wow, [] (auto& s) { s.lowCutHz = 20.6f; }), DeckPath::mono, 4097, 48000.0 },
        { "HighCutAroundItsSwitch", with (flutter, [] (auto& s) { s.highCutHz = 19940.0f; }),
          with (flutter, [] (auto& s) { s.highCutHz = 19960.0f; }), DeckPath::stereo, 8194, 48000.0 },
        { "EverythingAt44100", with (random, [] (auto& s) { s.spread = 0.5f; s.lowCutHz = 80.0f; s.highCutHz = 9000.0f; }),
          with (sine, [] (auto& s) { s.delayMs = 35.0f; s.spread = 0.8f; s.levelDb = -4.0f; }), DeckPath::stereo, 8194,
          44100.0 },
        // The saturation stage reads its early tap through the same modulated delay on each side.
        { "DrivenWithWowAndFlutterStereoSpread", with (sine, [] (auto& s) { s.drive = 0.7f; s.spread = 0.4f; }),
          with (sine, [] (auto& s) { s.drive = 0.3f; s.spread = 0.9f; }), DeckPath::stereo, 12291, 48000.0 },
        { "DrivenThenOffPanned", with (random, [] (auto& s) { s.drive = 1.0f; s.pan = 0.3f; }),
          with (random, [] (auto& s) { s.drive = 0.0f; s.pan = 0.3f; }), DeckPath::monoToStereo, 4097, 44100.0 },
    };
}

class TapeDeckReference : public ::testing::TestWithParam<ReferenceCase>
{
};

TEST_P (TapeDeckReference, RendersWhatThePlainDeckRenders)
{
    const auto& c = GetParam();
    const int half = static_cast<int> (c.sampleRate * 0.9);
    const int n = 2 * half;
    const auto inL = toneMix (n, c.sampleRate, 0.0);
    const auto inR = toneMix (n, c.sampleRate, 1.0);

    auto deck = preparedDeck (toDeck (c.first), c.seed, c.sampleRate);
    ReferenceTapeDeck plain;
    plain.settings = c.first;
    plain.updateFilters();
    plain.prepare (c.sampleRate, c.seed);

    StereoSignal out { std::vector<float> (inL.size(), 0.0f), std::vector<float> (inL.size(), 0.0f) };
    StereoSignal expected = out;
    constexpr int blockSize = 331; // across the deck's chunks
    for (int start = 0; start < n; start += blockSize)
    {
        const int count = std::min (blockSize, n - start);
        if (start >= half && start - blockSize < half)
        {
            deck->settings = toDeck (c.second);
            plain.settings = c.second;
        }
        deck->updateFilters();
        plain.updateFilters();

        const float* r = c.path == DeckPath::stereo ? inR.data() + start : nullptr;
        float* outR = c.path == DeckPath::mono ? nullptr : out.right.data() + start;
        float* expectedR = c.path == DeckPath::mono ? nullptr : expected.right.data() + start;
        deck->process (inL.data() + start, r, out.left.data() + start, outR, count);
        plain.process (inL.data() + start, r, expected.left.data() + start, expectedR, count);

        // The published values of the block: the delay to a thousandth of a sample.
        ASSERT_NEAR (deck->currentDelayMs, plain.currentDelayMs, 2e-5f) << "block at " << start;
        if (count >= 2)
        {
            ASSERT_NEAR (deck->tapeSpeed, plain.tapeSpeed, 2e-3f / static_cast<float> (count - 1)) << "block at " << start;
        }
    }

    // Float rounding and the deck's own sines stay far below what a wrong generator, smoother
    // or switch gives (a hundredth of a millisecond of delay alone is about 0.03 here).
    for (auto channel : { &StereoSignal::left, &StereoSignal::right })
    {
        float largest = 0.0f;
        int where = 0;
        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<size_t> (i);
            const float difference = std::abs ((out.*channel)[k] - (expected.*channel)[k]);
            if (difference > largest)
                largest = difference, where = i;
        }
        EXPECT_LT (largest, 1e-3f) << (channel == &StereoSignal::left ? "left" : "right") << ", sample " << where;
        RecordProperty (channel == &StereoSignal::left ? "largestLeft" : "largestRight", std::to_string (largest));
    }
}

INSTANTIATE_TEST_SUITE_P (TapeDeck, TapeDeckReference, ::testing::ValuesIn (cases()),
                          [] (const auto& info) { return info.param.name; });

} // namespace
} // namespace bvx::test
