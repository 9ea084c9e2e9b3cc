#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace cskl::conformance
{
// How often each side of beside() ran.
struct Counts
{
    int calls = 0, turns = 0;
};

// Runs `work` on a host thread until `seconds` have passed, while this (the host's message) thread
// runs `meanwhile` between turns of its message loop.
Counts beside (double seconds, const std::function<void (int)>& work, const std::function<void (int)>& meanwhile);

// A host application lets X errors pass, as the framework does in an application of its own: the
// framework's windows set properties the display may not know (no window manager here), and
// Xlib's default handler would end the process at the first such error.
void ignoreXErrors();

// The plug-in's window opened, shown for a moment and closed, as a host does when a person shows
// and hides it (X errors let pass).
void openAndClose (juce::AudioProcessor& plugin);
} // namespace cskl::conformance
