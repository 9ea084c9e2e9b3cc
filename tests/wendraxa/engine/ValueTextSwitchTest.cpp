// Value texts at the points where they change decimals or sign, read as a host reads them
// (through each parameter's range, step and skew), and the texts typed back.
#include "LayoutHost.h"

#include "support/ValueTextTable.h"

#include <gtest/gtest.h>

namespace
{
using cskl::test::ValueTextRow;

TEST(WendraxaValueTextSwitches, HostTextsOnEachSideOfEverySwitch)
{
    wnd::test::LayoutHost host;

    const ValueTextRow rows[] = {
        // patience: two decimals below 1 s, one from 1 s up
        {"patience", 0.98f, "0.98 s", 0.98f},
        {"patience", 0.99f, "0.99 s", 0.99f},
        {"patience", 1.0f, "1.0 s", 1.0f},
        {"patience", 1.01f, "1.0 s"},
        {"patience", 1.06f, "1.1 s", 1.1f},
        // room: one decimal all through its range
        {"room", 0.5f, "0.5 s", 0.5f},
        {"room", 9.9f, "9.9 s", 9.9f},
        {"room", 10.0f, "10.0 s", 10.0f},
        // memory: whole seconds
        {"memory", 10.0f, "10 s", 10.0f},
        {"memory", 60.0f, "60 s", 60.0f},
        // percent: whole numbers, halves to the even neighbour
        {"mix", 0.4f, "0 %"},
        {"mix", 0.6f, "1 %", 1.0f},
        {"cheek", 40.5f, "40 %"},
        {"cheek", 41.5f, "42 %", 42.0f},
        {"fog", 99.5f, "100 %", 100.0f},
        // signed decibels: "+" only above 0.05 dB
        {"inputGain", -0.1f, "-0.1 dB", -0.1f},
        {"inputGain", 0.0f, "0.0 dB", 0.0f},
        {"inputGain", 0.1f, "+0.1 dB", 0.1f},
        {"outputGain", 12.0f, "+12.0 dB", 12.0f},
        {"presetLevel", -12.0f, "-12.0 dB", -12.0f},
        {"presetLevel", 0.1f, "+0.1 dB", 0.1f},
    };

    cskl::test::expectValueTexts(host, rows);
}
} // namespace
