// Value texts at the points where they change unit, decimals or word, read as a host reads them
// through each parameter, and the texts a host types back.
#include "ProcessorForTests.h"

#include "support/ValueTextTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using cskl::test::ValueTextRow;

const juce::String minus = juce::String::fromUTF8("\xe2\x88\x92"); // U+2212

// The filter frequency knob's position for a frequency: 200 × 20^c Hz.
float filterAt(double hz)
{
    return static_cast<float>(std::log(hz / 200.0) / std::log(20.0));
}

// The space time knob's position for a time: 0.1 × 60^c s.
float spaceAt(double seconds)
{
    return static_cast<float>(std::log(seconds / 0.1) / std::log(60.0));
}

TEST(ValueTextSwitches, HostTextsOnEachSideOfEverySwitch)
{
    const auto processor = plntest::makeProcessor();

    const ValueTextRow rows[] = {
        // filter frequency: whole hertz below 1000 Hz, kilohertz with one decimal from 1000 Hz up
        {"filterFreq", filterAt(999.4), "999 Hz"},
        {"filterFreq", filterAt(999.6), "1000 Hz"}, // below the switch, rounded up
        {"filterFreq", filterAt(1000.5), "1.0 kHz"},
        {"filterFreq", filterAt(1049.0), "1.0 kHz"},
        {"filterFreq", filterAt(1051.0), "1.1 kHz"},
        {"filterFreq", filterAt(3949.0), "3.9 kHz"},
        {"filterFreq", filterAt(3951.0), "4.0 kHz"},
        // space time: two decimals below 1 s, one from 1 s up
        {"spaceSize", spaceAt(0.994), "0.99 s"},
        {"spaceSize", spaceAt(0.996), "1.00 s"}, // still below 1 s
        {"spaceSize", spaceAt(1.004), "1.0 s"},
        {"spaceSize", spaceAt(1.06), "1.1 s"},
        // glide seconds: one decimal below 10 s, then at most six significant digits
        {"morphSeconds", 9.94f, "9.9 s", 9.9f},
        {"morphSeconds", 9.96f, "10.0 s"}, // still below 10 s
        {"morphSeconds", 10.05f, "10.05 s", 10.05f},
        {"morphSeconds", 12.5f, "12.5 s", 12.5f},
        {"morphSeconds", 29.99f, "29.99 s", 29.99f},
        // morph: "A" below 0.005, "B" above 0.995, the percent between
        {"morph", 0.0049f, "A"},
        {"morph", 0.0051f, "A > B 1 %"},
        {"morph", 0.9949f, "A > B 99 %"},
        {"morph", 0.9951f, "B"},
        // decibels: a sign only beyond 0.049 dB either way
        {"output", 0.04f, "0.0 dB", 0.0f},
        {"output", -0.04f, "0.0 dB", 0.0f},
        {"output", 0.06f, "+0.1 dB", 0.1f},
        {"output", -0.06f, minus + "0.1 dB"},
        {"input", 12.0f, "+12.0 dB", 12.0f},
        // the signed amounts: a word while the rounded amount is below 3, then the side and the amount
        {"rotorBalance", 0.024f, "Even"},
        {"rotorBalance", 0.026f, "Drum 3"},
        {"rotorBalance", -0.026f, "Horn 3"},
        {"filterMove", -0.024f, "Still"},
        {"filterMove", -0.026f, "Play 3"},
        {"filterMove", 0.026f, "Sweep 3"},
        // percent: whole numbers
        {"tapeDrive", 0.004f, "0 %"},
        {"tapeDrive", 0.006f, "1 %"},
        {"mix", 0.994f, "99 %"},
        {"mix", 0.996f, "100 %"},
    };

    cskl::test::expectValueTexts(*processor, rows);
}

// Values that sit exactly on a switch or on a half, which a host's normalised value may miss by a
// rounding step, read straight from the text function.
TEST(ValueTextSwitches, TextsExactlyAtTheSwitches)
{
    const struct
    {
        const char* id;
        float value;
        juce::String text;
    } rows[] = {
        {"morphSeconds", 10.0f, "10 s"},
        {"morphSeconds", 9.99f, "10.0 s"},
        {"morph", 0.005f, "A > B 0 %"}, // 0.5 % rounds to the even 0
        {"morph", 0.995f, "A > B 100 %"},
        {"output", 0.049f, "0.0 dB"},
        {"output", 0.0491f, "+0.0 dB"},
        {"output", -0.0491f, minus + "0.0 dB"},
        {"output", 0.05f, "+0.1 dB"},
        {"rotorBalance", 0.025f, "Even"}, // 2.5 rounds to the even 2
        {"rotorBalance", 0.035f, "Drum 4"},
        {"filterMove", 0.03f, "Sweep 3"},
        {"tapeDrive", 0.005f, "0 %"},
        {"tapeDrive", 0.015f, "2 %"},
        {"filterFreq", 1.0f, "4.0 kHz"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PellonarProcessor::describe(row.id, row.value), row.text) << row.id << " at " << row.value;
}
} // namespace
