// Value texts at the points where they change unit or decimals, read as a host reads them
// (through each parameter's range, step and skew), and the texts typed back.
#include "BrevinoxRig.h"

#include "support/ValueTextTable.h"

#include <gtest/gtest.h>

using cskl::test::ValueTextRow;

TEST (BrevinoxValueTextSwitches, HostTextsOnEachSideOfEverySwitch)
{
    brevinox_test::Rig rig;

    const ValueTextRow rows[] = {
        // milliseconds: two decimals below 10, one from 10 up
        { "b_delay", 9.99f, "9.99 ms", 9.99f },  { "b_delay", 10.0f, "10.0 ms", 10.0f },
        { "a_delay", 10.04f, "10.0 ms" },        { "a_delay", 10.06f, "10.1 ms", 10.1f },
        { "b_depth", 9.994f, "9.99 ms" },        { "b_depth", 9.996f, "10.00 ms", 10.0f }, // still below 10
        { "a_depth", 10.0f, "10.0 ms", 10.0f },
        { "varispeed", 9.99f, "9.99 ms", 9.99f }, { "varispeed", 10.0f, "10.0 ms", 10.0f },
        // slow rate: two decimals below 1 Hz, one from 1 Hz up
        { "a_rate", 0.994f, "0.99 Hz", 0.99f },  { "a_rate", 0.996f, "1.00 Hz", 1.0f },
        { "b_rate", 1.0f, "1.0 Hz", 1.0f },      { "b_rate", 1.06f, "1.1 Hz", 1.1f },
        // high cut: kilohertz with two decimals below 10 kHz, one from 10 kHz up
        { "a_highcut", 9990.0f, "9.99 kHz" },    { "b_highcut", 10000.0f, "10.0 kHz" },
        { "b_highcut", 10060.0f, "10.1 kHz" },   { "b_lowcut", 600.0f, "600 Hz", 600.0f },
        // decibels: "-inf" at or below -59.9 dB; the output's floor lies above it
        { "a_level", -59.9f, "-inf", -60.0f },   { "b_level", -59.8f, "-59.8 dB", -59.8f },
        { "output", -24.0f, "-24.0 dB", -24.0f }, { "output", -0.1f, "-0.1 dB", -0.1f }, { "output", 0.0f, "0.0 dB", 0.0f },
        // percent and pan: whole numbers, halves to the even neighbour
        { "spread", 0.5f, "0 %" },               { "spread", 1.5f, "2 %", 2.0f }, { "movement", 99.5f, "100 %", 100.0f },
        { "b_pan", -1.0f, "L1" },                { "b_pan", 0.0f, "C" },           { "a_pan", 1.0f, "R1" },
    };

    cskl::test::expectValueTexts (rig.processor, rows);
}
