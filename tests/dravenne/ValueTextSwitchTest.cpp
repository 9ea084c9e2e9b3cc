// Value texts at the points where they change word or sign, read as a host reads them (through
// each parameter's range and step), and the texts typed back.
#include "dravenne/PluginProcessor.h"

#include "support/ValueTextTable.h"

#include <gtest/gtest.h>

using cskl::test::ValueTextRow;

TEST (DravenneValueTextSwitches, HostTextsOnEachSideOfEverySwitch)
{
    DravenneProcessor processor;

    const ValueTextRow rows[] = {
        // tone: "+" above the centre only
        { "tone", -1.0f, "-1", -1.0f },   { "tone", 0.0f, "0", 0.0f },   { "tone", 1.0f, "+1", 1.0f },
        { "tone", 50.0f, "+50", 50.0f },
        // stages: "off" at 0, the bare number from 1 up
        { "drive", 0.0f, "off", 0.0f },   { "drive", 1.0f, "1", 1.0f },  { "slap", 0.0f, "off", 0.0f },
        { "space", 1.0f, "1", 1.0f },     { "chorus", 100.0f, "100", 100.0f },
        // mixes: the number and " %"
        { "comp_mix", 0.0f, "0 %", 0.0f }, { "echo_mix", 1.0f, "1 %", 1.0f }, { "space_mix", 100.0f, "100 %", 100.0f },
        // output: one decimal with the unit
        { "output", -0.1f, "-0.1 dB", -0.1f }, { "output", 0.0f, "0.0 dB", 0.0f }, { "output", 0.1f, "0.1 dB", 0.1f },
        { "output", -18.0f, "-18.0 dB", -18.0f }, { "output", 18.0f, "18.0 dB", 18.0f },
    };

    cskl::test::expectValueTexts (processor, rows);
}
