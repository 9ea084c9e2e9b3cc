// The frequencies the effect rows show on both sides of the switch from hertz to kilohertz, read
// from the window's painting with its refresh timer running: 999.9 Hz and the last value below
// 1000 Hz still read in whole hertz (rounded up to "1000 Hz"), and 1000 Hz reads "1.0 kHz", for
// every value whose range crosses 1 kHz.
#include "GlyphRecorder.h"
#include "HoodRig.h"

#include <cmath>

namespace lvrtest
{
namespace
{
// A value's exponential range: it plays min × (max / min)^x, in single precision, at x.
struct Range
{
    float min, max;
    float physicalAt (float x) const { return min * std::pow (max / min, x); }
};

struct HertzValue
{
    const char* what;
    int type, parameter;
    Range range;
    const char* label;
};

const HertzValue values[] = {
    { "filter cutoff", fx::filter, 0, { 250.0f, 5000.0f }, "CUTOFF" },
    { "phaser centre", fx::phaser, 3, { 300.0f, 2000.0f }, "CENTRE" },
    { "ringmod freq", fx::ringmod, 0, { 30.0f, 1800.0f }, "FREQ" },
    { "comb freq", fx::comb, 0, { 60.0f, 1200.0f }, "FREQ" },
};

enum class Where
{
    nearest,   // the nearest normalised value, in double precision
    firstFrom, // the lowest that plays that many hertz or more
    lastBelow, // the highest that plays less
};

// The normalised value at which the range plays `hertz`. From 1 kHz on, the filter's cutoff and
// the phaser's centre play exactly 1000 Hz; the ring modulator's and the comb's ranges never land
// on it and play a fifth of a millihertz more.
float normalisedFor (const Range& range, double hertz, Where where)
{
    auto x = static_cast<float> (std::log (hertz / range.min) / std::log (static_cast<double> (range.max) / range.min));
    if (where == Where::nearest)
        return x;
    while (range.physicalAt (x) >= static_cast<float> (hertz))
        x = std::nextafter (x, 0.0f);
    while (range.physicalAt (x) < static_cast<float> (hertz))
        x = std::nextafter (x, 1.0f);
    return where == Where::firstFrom ? x : std::nextafter (x, 0.0f);
}

using RowHertzTexts = HoodTest;

TEST_F (RowHertzTexts, NineHundredNinetyNinePointNineHertzAndOneKilohertzAsTheRowsShowThem)
{
    const struct
    {
        double hertz;
        Where where;
        const char* text; // without blanks: a blank draws no glyph
    } cases[] = {
        { 999.9, Where::nearest, "1000Hz" },
        { 1000.0, Where::lastBelow, "1000Hz" },
        { 1000.0, Where::firstFrom, "1.0kHz" },
    };
    for (const auto& c : cases)
    {
        lauvrin::Rack rack = rackOf ({ fx::filter, fx::phaser, fx::ringmod, fx::comb });
        for (int s = 0; s < 4; ++s)
        {
            const auto& v = values[s];
            const float x = normalisedFor (v.range, c.hertz, c.where);
            if (c.where == Where::firstFrom && v.type == fx::filter)
                ASSERT_EQ (v.range.physicalAt (x), 1000.0f);
            rack.slots[s].value[v.parameter] = x;
        }
        processor->loadRack (rack, "Test");
        // The hood's own 30 Hz refresh shows the new rack.
        uitest::pumpFor (100);
        ASSERT_TRUE (uitest::runTimersDueNow());

        const auto drawn = glyphsDrawnBy (*editor);
        for (int s = 0; s < 4; ++s)
        {
            const auto& v = values[s];
            auto& slider = *row (s).sliders[static_cast<std::size_t> (v.parameter)];
            const auto area = editor->getLocalArea (&slider, slider.getLocalBounds()).toFloat();
            EXPECT_EQ (textOf (glyphsIn (drawn, area)), juce::String (v.label) + c.text)
                << v.what << " at " << v.range.physicalAt (rack.slots[s].value[v.parameter]) << " Hz";
        }
    }
}
} // namespace
} // namespace lvrtest
