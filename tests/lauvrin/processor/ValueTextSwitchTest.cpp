// The slot parameters' texts at the points where a value changes unit or decimals, read as a host
// reads them: the rack holds a filter, a chorus and a tremolo in time, and each row gives the
// physical value, mapped back to the host's normalised value through the range of that value.
#include "ProcessorForTests.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using lvrtest::makeProcessor;
using lvrtest::slotParameter;

struct Range
{
    double min, max;
};

// Every range here is exponential: min × (max / min)^x.
float normalisedFor(const Range& range, double physical)
{
    return static_cast<float>(std::log(physical / range.min) / std::log(range.max / range.min));
}

constexpr Range filterCutoff{250.0, 5000.0};
constexpr Range filterRate{0.08, 5.0};
constexpr Range chorusDelay{1.0, 22.0};

lauvrin::Rack filterChorusTremolo()
{
    lauvrin::Rack rack;
    rack.numSlots = 3;
    const int types[3] = {2, 3, 4}; // filter, chorus, tremolo
    const int variants[3] = {0, 0, 1}; // low pass, -, in time
    for (int s = 0; s < 3; ++s)
    {
        rack.slots[s].type = types[s];
        rack.slots[s].variant = variants[s];
        std::fill(std::begin(rack.slots[s].value), std::end(rack.slots[s].value), 0.5f);
    }
    return rack;
}

TEST(LauvrinValueTextSwitches, SlotTextsOnEachSideOfEverySwitch)
{
    const auto processor = makeProcessor();
    processor->loadRack(filterChorusTremolo(), "Switches");
    ASSERT_EQ(processor->rackView[0].load(), 3);

    struct Row
    {
        int slot, value;
        float normalised;
        const char* text;
    };
    const Row rows[] = {
        // hertz: the nearest whole hertz from 10 Hz to below 1000 Hz, kilohertz with one decimal
        // from 1000 Hz up, two decimals below 10 Hz
        {0, 0, normalisedFor(filterCutoff, 999.4), "Filter cutoff 999 Hz"},
        {0, 0, normalisedFor(filterCutoff, 999.6), "Filter cutoff 1000 Hz"}, // below the switch, rounded up
        {0, 0, normalisedFor(filterCutoff, 1000.4), "Filter cutoff 1.0 kHz"},
        {0, 0, normalisedFor(filterCutoff, 1051.0), "Filter cutoff 1.1 kHz"},
        {0, 2, normalisedFor(filterRate, 0.994), "Filter rate 0.99 Hz"},
        {0, 2, normalisedFor(filterRate, 4.994), "Filter rate 4.99 Hz"},
        // milliseconds: one decimal below 10 ms, the nearest whole millisecond from 10 ms up
        {1, 0, normalisedFor(chorusDelay, 9.94), "Chorus delay 9.9 ms"},
        {1, 0, normalisedFor(chorusDelay, 9.96), "Chorus delay 10.0 ms"}, // still below 10 ms
        {1, 0, normalisedFor(chorusDelay, 10.04), "Chorus delay 10 ms"},
        {1, 0, normalisedFor(chorusDelay, 10.6), "Chorus delay 11 ms"},
        // a tremolo in time names its division: 1, 1/2, 1/3, 1/4, 1/6 beats by fifths of the travel
        {2, 0, 0.199f, "Tremolo rate 1/4"},
        {2, 0, 0.2f, "Tremolo rate 1/8"},
        {2, 0, 0.5f, "Tremolo rate 1/8 T"},
        {2, 0, 0.79f, "Tremolo rate 1/16"},
        {2, 0, 0.81f, "Tremolo rate 1/16 T"},
        // percent: the value times 100, whole
        {2, 1, 0.0f, "Tremolo depth 20 %"},
        {2, 1, 1.0f, "Tremolo depth 85 %"},
    };

    for (const auto& row : rows)
        EXPECT_EQ(slotParameter(*processor, row.slot, row.value).getText(row.normalised, 100), juce::String(row.text))
            << "slot " << row.slot << " value " << row.value << " at " << row.normalised;
}
} // namespace
