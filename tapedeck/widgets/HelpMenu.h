#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The help button's menu of the tape plug-ins' editors: a "Window Size" submenu (75 to 200 %) and
// the manual, and the window scale kept under "windowSize" in the product's settings file, which
// every editor of the product reads when it opens. Message thread only.
namespace helpMenu
{
inline constexpr int manualId = 1;
inline constexpr int windowSizeIdBase = 1000; // plus the percentage

// The menu, with the size closest to the scale (within 1 %) ticked.
juce::PopupMenu create (float scale);

// The scale a window-size item stands for, limited to 0.75 .. 2; 0 for any other result.
float scaleForResult (int result);

// The stored scale: 1 when the file or key is missing or the value is not finite, else limited
// to 0.75 .. 2. Text that is not a number reads as 0, so the smallest size.
float readScale (const juce::PropertiesFile::Options& options);

// Writes the scale at once (only when it changed).
void storeScale (const juce::PropertiesFile::Options& options, float scale);

// For a window-size result: the chosen scale, already stored; 0 (and nothing stored) for any
// other result.
float storeChosenSize (int result, const juce::PropertiesFile::Options& options);
} // namespace helpMenu
