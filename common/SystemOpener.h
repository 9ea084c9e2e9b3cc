#pragma once

#include <juce_core/juce_core.h>

// Hands a file or folder to the desktop to open (the manual, the preset folder).
namespace cskl
{
// Opens the file with the system's handler and returns at once: the handler may keep its viewer in
// the foreground for as long as the user reads, and the caller is usually the message thread. On
// Linux `xdg-open` is started with an argument list (never through a shell, so any character in
// the path is passed unchanged), detached from the plug-in so nothing is left to wait for. False
// only when nothing could be started (no such file, no opener program, the start failed), so that
// callers fall back only when the file was surely not handed over.
bool openWithSystem (const juce::File& file);

// Tests replace the program that is started (empty restores xdg-open, looked up on PATH).
void setOpenerProgramForTesting (const juce::String& programPath);
} // namespace cskl
