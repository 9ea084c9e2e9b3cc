// Where a value's text changes its unit or its decimals: values just under and just over each
// switch point, for every value whose range crosses one. Each case names the physical value; the
// test maps it back to the normalised value through the value's range, written out here, so the
// texts read what the unit plays.
#include "lauvrin/engine/FxText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Range
{
    double min, max;
    bool exponential;
};

// The normalised value that maps to `physical`: min × (max / min)^x or min + (max − min) × x.
float normalisedFor(const Range& range, double physical)
{
    const double x = range.exponential ? std::log(physical / range.min) / std::log(range.max / range.min)
                                       : (physical - range.min) / (range.max - range.min);
    return static_cast<float>(x);
}

struct SwitchCase
{
    const char* value;
    int type, variant, parameter;
    Range range;
    double physical;
    const char* text;
};

constexpr Range filterCutoff { 250.0, 5000.0, true };
constexpr Range phaserCentre { 300.0, 2000.0, true };
constexpr Range ringmodFreq { 30.0, 1800.0, true };
constexpr Range combFreq { 60.0, 1200.0, true };
constexpr Range filterRate { 0.08, 5.0, true };
constexpr Range tremoloRate { 1.0, 9.0, true };
constexpr Range chorusDelay { 1.0, 22.0, true };
constexpr Range pitchWindow { 25.0, 80.0, true };

const SwitchCase cases[] = {
    // Hertz: from 1000 on in kilohertz with one decimal, below it the nearest whole hertz.
    { "filter cutoff", 2, 0, 0, filterCutoff, 999.4, "999 Hz" },
    { "filter cutoff", 2, 0, 0, filterCutoff, 999.6, "1000 Hz" }, // under the switch, rounded up
    { "filter cutoff", 2, 0, 0, filterCutoff, 1000.4, "1.0 kHz" },
    { "filter cutoff", 2, 0, 0, filterCutoff, 1049.0, "1.0 kHz" },
    { "filter cutoff", 2, 0, 0, filterCutoff, 1051.0, "1.1 kHz" },
    { "phaser centre", 7, 0, 3, phaserCentre, 999.3, "999 Hz" },
    { "phaser centre", 7, 0, 3, phaserCentre, 1000.5, "1.0 kHz" },
    { "ringmod freq", 8, 0, 0, ringmodFreq, 999.3, "999 Hz" },
    { "ringmod freq", 8, 0, 0, ringmodFreq, 1000.5, "1.0 kHz" },
    { "comb freq", 12, 0, 0, combFreq, 999.3, "999 Hz" },
    { "comb freq", 12, 0, 0, combFreq, 1000.5, "1.0 kHz" },
    // Below 10 Hz two decimals. No range crosses 10 Hz: the rates end at 9 Hz, the pitches start
    // at 30 Hz, so the values nearest the switch on each side stand for it.
    { "tremolo rate", 4, 0, 0, tremoloRate, 9.0, "9.00 Hz" },
    { "tremolo rate", 4, 0, 0, tremoloRate, 8.996, "9.00 Hz" },
    { "filter rate", 2, 0, 2, filterRate, 4.994, "4.99 Hz" },
    { "ringmod freq", 8, 0, 0, ringmodFreq, 30.0, "30 Hz" },
    { "ringmod freq", 8, 0, 0, ringmodFreq, 30.6, "31 Hz" },
    // Milliseconds: from 10 on the nearest whole millisecond, below it one decimal.
    { "chorus delay", 3, 0, 0, chorusDelay, 9.94, "9.9 ms" },
    { "chorus delay", 3, 0, 0, chorusDelay, 9.96, "10.0 ms" }, // under the switch, rounded up
    { "chorus delay", 3, 0, 0, chorusDelay, 10.04, "10 ms" },
    { "chorus delay", 3, 0, 0, chorusDelay, 10.6, "11 ms" },
    { "pitch window", 9, 0, 1, pitchWindow, 25.0, "25 ms" },
};

TEST(FxTextUnitSwitch, ValuesJustUnderAndOverEachSwitchPoint)
{
    for (const SwitchCase& c : cases)
    {
        const float normalised = normalisedFor(c.range, c.physical);
        EXPECT_EQ(lauvrin::fxtext::formatValue(c.type, c.variant, c.parameter, normalised), juce::String(c.text))
            << c.value << " at " << c.physical << " (normalised " << normalised << ")";
    }
}
} // namespace
