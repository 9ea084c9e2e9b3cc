#pragma once

#include <juce_graphics/juce_graphics.h>

// The Wendraxa window's fonts, built once from the embedded faces and shared by every editor of
// the process through a juce::SharedResourcePointer<Fonts>.
namespace wnd::theme
{
struct Fonts
{
    Fonts();

    juce::Font title;    // Fraunces Italic 34
    juce::Font hint;     // Fraunces Italic 17
    juce::Font version;  // Fraunces Italic 12
    juce::Font heading;  // Fraunces Italic 28
    juce::Font rowTitle; // Fraunces Italic 19
    juce::Font caption;  // IBM Plex Mono Regular 10, kerning 0.08
    juce::Font value;    // IBM Plex Mono SemiBold 12
    juce::Font label;    // IBM Plex Mono Regular 11
    juce::Font body;     // Josefin Sans Regular 13.5
};
} // namespace wnd::theme
