#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>

// How the editor delivers its manual (EditorManual.cpp): the embedded PDF is copied to the
// private temporary folder and handed to the system; when that fails, a save dialog offers it.

// The name of the manual's copy, such as "Trevassa-v1.1.0-Manual.pdf".
juce::String manualFileName();

// The embedded manual: the first resource whose source file name ends in ".pdf"; null and 0
// when the build has none.
std::pair<const char*, int> embeddedManual();

// A real save dialog needs a desktop window. Tests answer it in its place: the stand-in gets the
// dialog's title, proposed file and file pattern and returns the chosen file (none to cancel).
using ManualSaveDialogStandIn = std::function<juce::File (const juce::String& title, const juce::File& proposed,
                                                          const juce::String& pattern)>;
void setManualSaveDialogForTesting (ManualSaveDialogStandIn standIn);
