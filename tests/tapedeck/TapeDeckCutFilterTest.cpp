// The low cut and high cut against the analytic magnitude of the RBJ cookbook filters
// (Q 0.707): the bilinear transform of the analogue prototype, pre-warped at the corner.

#include "DeckRender.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

namespace bvx::test
{
namespace
{

struct CutCase
{
    std::string name;
    bool highCut;          // low-pass (high cut) or high-pass (low cut)
    float cornerHz;        // as written to the settings
    double effectiveHz;    // after the floor and the 0.49 x sampleRate limit
    double sampleRate;
    double probeHz;
};

// Test names in failure messages instead of byte dumps.
std::ostream& operator<< (std::ostream& os, const CutCase& c)
{
    return os << c.name;
}

double rbjMagnitudeDb (const CutCase& c)
{
    constexpr double q = 0.707;
    const double omega = std::tan (std::numbers::pi * c.probeHz / c.sampleRate)
                         / std::tan (std::numbers::pi * c.effectiveHz / c.sampleRate);
    const double denominator = std::sqrt ((1.0 - omega * omega) * (1.0 - omega * omega) + (omega / q) * (omega / q));
    const double magnitude = (c.highCut ? 1.0 : omega * omega) / denominator;
    return 20.0 * std::log10 (magnitude);
}

// Amplitude of one frequency over exactly one second (a whole number of periods here).
double amplitudeAt (const std::vector<float>& x, int from, int count, double freqHz, double sampleRate)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double phase = 2.0 * std::numbers::pi * freqHz * i / sampleRate;
        re += x[static_cast<size_t> (from + i)] * std::cos (phase);
        im += x[static_cast<size_t> (from + i)] * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / count;
}

class CutFilter : public ::testing::TestWithParam<CutCase>
{
};

TEST_P (CutFilter, MatchesTheAnalyticRbjMagnitude)
{
    const auto& c = GetParam();
    TapeDeck::Settings s;
    (c.highCut ? s.highCutHz : s.lowCutHz) = c.cornerHz;
    auto deck = preparedDeck (s, 1, c.sampleRate);

    const int second = static_cast<int> (c.sampleRate);
    const auto in = cskl::test::sine (second * 2, c.probeHz, c.sampleRate, 0.5f);
    const auto out = renderMono (*deck, in);

    const double measuredDb = 20.0 * std::log10 (amplitudeAt (out, second, second, c.probeHz, c.sampleRate) / 0.5);
    EXPECT_NEAR (measuredDb, rbjMagnitudeDb (c), 0.05) << "expected " << rbjMagnitudeDb (c) << " dB";
}

INSTANTIATE_TEST_SUITE_P (
    TapeDeck, CutFilter,
    ::testing::Values (
        CutCase { "HighCut2kAt250Hz", true, 2000.0f, 2000.0, 48000.0, 250.0 },
        CutCase { "HighCut2kAt1kHz", true, 2000.0f, 2000.0, 48000.0, 1000.0 },
        CutCase { "HighCut2kAtCorner", true, 2000.0f, 2000.0, 48000.0, 2000.0 },
        CutCase { "HighCut2kAt4kHz", true, 2000.0f, 2000.0, 48000.0, 4000.0 },
        CutCase { "HighCut2kAt8kHz", true, 2000.0f, 2000.0, 48000.0, 8000.0 },
        CutCase { "HighCut8kAt16kHz", true, 8000.0f, 8000.0, 48000.0, 16000.0 },
        CutCase { "LowCut200At25Hz", false, 200.0f, 200.0, 48000.0, 25.0 },
        CutCase { "LowCut200At100Hz", false, 200.0f, 200.0, 48000.0, 100.0 },
        CutCase { "LowCut200AtCorner", false, 200.0f, 200.0, 48000.0, 200.0 },
        CutCase { "LowCut200At400Hz", false, 200.0f, 200.0, 48000.0, 400.0 },
        CutCase { "LowCut600At5kHz", false, 600.0f, 600.0, 48000.0, 5000.0 },
        CutCase { "HighCutBelowFloorActsAt10Hz", true, 3.0f, 10.0, 48000.0, 40.0 },
        CutCase { "HighCutAboveLimitActsAtPoint49Fs", true, 19000.0f, 0.49 * 32000.0, 32000.0, 8000.0 },
        CutCase { "LowCutAt44100", false, 100.0f, 100.0, 44100.0, 63.0 }),
    [] (const auto& info) { return info.param.name; });

TEST (TapeDeckCutFilter, CornersAtTheirDefaultsLeaveTheSignalUntouched)
{
    // 20 Hz low cut and 20 kHz high cut are "off": the enables stay at 0 and the output
    // is the delayed input bit for bit.
    auto deck = preparedDeck ({});
    const auto in = cskl::test::noise (4800, 2);
    const auto out = renderMono (*deck, in);
    for (int i = fixedDelay; i < 4800; ++i)
        ASSERT_EQ (out[static_cast<size_t> (i)], in[static_cast<size_t> (i - fixedDelay)]);
}

TEST (TapeDeckCutFilter, AMovedCornerActsFromTheNextBlockAfterUpdateFilters)
{
    TapeDeck::Settings s;
    s.highCutHz = 2000.0f;
    auto deck = preparedDeck (s);

    const int second = 48000;
    const auto in = cskl::test::sine (second * 3, 4000.0, testSampleRate, 0.5f);
    StereoSignal out { std::vector<float> (in.size(), 0.0f), std::vector<float> (in.size(), 0.0f) };
    renderRange (*deck, DeckPath::mono, in, {}, out, 0, second, 480);
    deck->settings.highCutHz = 8000.0f;
    deck->updateFilters();
    renderRange (*deck, DeckPath::mono, in, {}, out, second, 3 * second, 480);

    const auto levelDb = [&] (int from) {
        return 20.0 * std::log10 (amplitudeAt (out.left, from, second / 2, 4000.0, testSampleRate) / 0.5);
    };
    EXPECT_NEAR (levelDb (second / 2), rbjMagnitudeDb ({ "", true, 2000.0f, 2000.0, 48000.0, 4000.0 }), 0.05);
    EXPECT_NEAR (levelDb (2 * second), rbjMagnitudeDb ({ "", true, 8000.0f, 8000.0, 48000.0, 4000.0 }), 0.05);
}

} // namespace
} // namespace bvx::test
