// Value texts at the points where they change unit or decimals, read as a host reads them through
// each parameter. The knobs run from 0 to 1; each row gives the knob position of the quantity on
// the curve the text shows (rate 0.2 × 100^v Hz, damp 0.05 × 20^v s, volume gain 4v²).
#include "SollweirRig.h"

#include "support/ValueTextTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using cskl::test::ValueTextRow;

const juce::String minus = juce::String::fromUTF8 ("\xe2\x88\x92"); // U+2212

float rateAt (double hz) { return (float) (std::log (hz / 0.2) / std::log (100.0)); }
float dampAt (double seconds) { return (float) (std::log (seconds / 0.05) / std::log (20.0)); }
float volumeAt (double gain) { return (float) std::sqrt (gain / 4.0); }

TEST (SollweirValueTextSwitches, HostTextsOnEachSideOfEverySwitch)
{
    sollweir_test::Rig rig;

    const ValueTextRow rows[] = {
        // rate: two decimals below 1 Hz, one below 10 Hz, whole hertz from 10 Hz up
        { "rate", rateAt (0.994), "0.99 Hz" },
        { "rate", rateAt (0.996), "1.00 Hz" }, // still below 1 Hz
        { "rate", rateAt (1.004), "1.0 Hz" },
        { "rate", rateAt (1.06), "1.1 Hz" },
        { "rate", rateAt (9.94), "9.9 Hz" },
        { "rate", rateAt (9.96), "10.0 Hz" }, // still below 10 Hz
        { "rate", rateAt (10.04), "10 Hz" },
        { "rate", rateAt (10.6), "11 Hz" },
        // damp: whole milliseconds below 0.995 s, seconds with two decimals from there
        { "damp", dampAt (0.0996), "100 ms" },
        { "damp", dampAt (0.9944), "994 ms" },
        { "damp", dampAt (0.9948), "995 ms" },
        { "damp", dampAt (0.9952), "1.00 s" },
        { "damp", dampAt (0.9956), "1.00 s" },
        // volume: "−∞ dB" for a gain below 0.001 (-60 dB)
        { "volume", volumeAt (0.00099), minus + juce::String::fromUTF8 ("\xe2\x88\x9e") + " dB" },
        { "volume", volumeAt (0.00101), minus + "59.9 dB" },
        { "volume", volumeAt (std::pow (10.0, 0.04 / 20.0)), "0.0 dB" },
        { "volume", volumeAt (std::pow (10.0, 0.06 / 20.0)), "+0.1 dB" },
        { "volume", volumeAt (std::pow (10.0, -0.06 / 20.0)), minus + "0.1 dB" },
        // percent: whole numbers
        { "mix", 0.004f, "0 %" },
        { "mix", 0.006f, "1 %" },
        { "depth", 0.994f, "99 %" },
        { "lpg", 0.996f, "100 %" },
    };

    cskl::test::expectValueTexts (*rig.processor, rows);
}
} // namespace
