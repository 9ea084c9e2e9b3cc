#pragma once

#include <juce_core/juce_core.h>

// Whether tip cards are shown: one switch for every Wendraxa window of the process, kept under
// "tips" in Wendraxa's settings file (absent means on). The file is read at most once per process.
namespace wnd::tips
{
bool enabled();
void setEnabled(bool on);

// Makes the next enabled() read the settings file again, as a new process would.
void rereadSettingForTesting();
} // namespace wnd::tips
