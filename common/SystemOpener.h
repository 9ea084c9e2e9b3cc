#pragma once

#include <juce_core/juce_core.h>

// Hands a file or folder to the desktop to open (the manual, the preset folder).
namespace cskl
{
// Opens the file with the system's handler. On Linux `xdg-open` is started with an argument list
// (never through a shell, so any character in the path is passed unchanged) and success means it
// ran and exited with 0 within the timeout; false otherwise, so callers can fall back.
bool openWithSystem (const juce::File& file, int timeoutMs = 10000);

// Tests replace the program that is started (empty restores xdg-open).
void setOpenerProgramForTesting (const juce::String& programPath);
} // namespace cskl
