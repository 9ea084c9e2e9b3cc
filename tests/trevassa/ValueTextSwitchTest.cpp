// Value texts at the points where they change unit or decimals, read as a host reads them
// (through each parameter's range, step and skew), and the texts typed back.
#include "trevassa/Parameters.h"
#include "trevassa/PluginProcessor.h"

#include "support/ValueTextTable.h"

#include <gtest/gtest.h>

using cskl::test::ValueTextRow;

TEST (TrevassaValueTextSwitches, HostTextsOnEachSideOfEverySwitch)
{
    TrevassaProcessor processor;

    const ValueTextRow rows[] = {
        // milliseconds: two decimals below 10, one from 10 up
        { "l_delay", 9.99f, "9.99 ms", 9.99f },  { "l_delay", 10.0f, "10.0 ms", 10.0f },
        { "l_delay", 10.04f, "10.0 ms" },        { "l_delay", 10.06f, "10.1 ms", 10.1f },
        { "r_depth", 9.994f, "9.99 ms" },        { "r_depth", 9.996f, "10.00 ms", 10.0f }, // still below 10
        { "r_depth", 10.0f, "10.0 ms", 10.0f },  { "r_depth", 10.001f, "10.0 ms" },
        { "varispeed", 9.99f, "9.99 ms", 9.99f }, { "varispeed", 10.0f, "10.0 ms", 10.0f },
        // slow rate: two decimals below 1 Hz, one from 1 Hz up
        { "l_rate", 0.994f, "0.99 Hz", 0.99f },  { "l_rate", 0.996f, "1.00 Hz", 1.0f }, // still below 1
        { "l_rate", 1.0f, "1.0 Hz", 1.0f },      { "r_rate", 1.04f, "1.0 Hz" },
        { "r_rate", 1.06f, "1.1 Hz", 1.1f },
        // high cut: kilohertz with two decimals below 10 kHz, one from 10 kHz up
        { "l_highcut", 2000.0f, "2.00 kHz" },    { "l_highcut", 9990.0f, "9.99 kHz" },
        { "r_highcut", 10000.0f, "10.0 kHz" },   { "r_highcut", 10040.0f, "10.0 kHz" },
        { "r_highcut", 10060.0f, "10.1 kHz" },
        // low cut: whole hertz all through its range
        { "l_lowcut", 599.0f, "599 Hz", 599.0f }, { "l_lowcut", 600.0f, "600 Hz", 600.0f },
        // decibels: "-inf" at or below -59.9 dB
        { "l_level", -60.0f, "-inf", -60.0f },   { "l_level", -59.9f, "-inf", -60.0f },
        { "s_level", -59.8f, "-59.8 dB", -59.8f }, { "r_level", -59.7f, "-59.7 dB", -59.7f },
        { "output", -0.1f, "-0.1 dB", -0.1f },   { "output", 0.0f, "0.0 dB", 0.0f }, { "output", 0.1f, "0.1 dB", 0.1f },
        // percent: whole numbers, halves to the even neighbour
        { "l_wow", 0.4f, "0 %" },                { "l_wow", 0.5f, "0 %" },  { "l_wow", 0.6f, "1 %", 1.0f },
        { "r_flutter", 1.5f, "2 %", 2.0f },      { "l_drive", 98.5f, "98 %" }, { "s_drive", 99.5f, "100 %", 100.0f },
        // pan: "C" only at a rounded 0
        { "l_pan", -1.0f, "L1" },                { "l_pan", 0.0f, "C" },    { "r_pan", 1.0f, "R1" },
    };

    cskl::test::expectValueTexts (processor, rows);
}

// The high cut never reaches 1000 Hz and the low cut ends at 600 Hz, so the switch to kilohertz
// and the rounding right under each switch are read from the text function both cuts share.
TEST (TrevassaValueTextSwitches, FrequencyTextAtItsSwitchPoints)
{
    struct Row { float hz; const char* text; };
    const Row rows[] = {
        { 999.4f, "999 Hz" },    { 999.5f, "1000 Hz" },   { 999.6f, "1000 Hz" }, // below 1000: whole hertz
        { 1000.0f, "1.00 kHz" }, { 1004.0f, "1.00 kHz" }, { 1006.0f, "1.01 kHz" },
        { 9994.0f, "9.99 kHz" }, { 9996.0f, "10.00 kHz" }, { 9999.0f, "10.00 kHz" }, // below 10 kHz: two decimals
        { 10000.0f, "10.0 kHz" }, { 10040.0f, "10.0 kHz" }, { 10060.0f, "10.1 kHz" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (frequencyText (row.hz, 0), row.text) << row.hz;
}
