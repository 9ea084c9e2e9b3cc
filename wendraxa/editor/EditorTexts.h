#pragma once

#include <juce_graphics/juce_graphics.h>

// The texts and the one colour the Wendraxa window's own painting shares.
namespace wnd::theme
{
extern const juce::String kTitle; // the window title
extern const juce::String kHint;  // the hint on the face while the hood is open
extern const juce::String kDot;   // the separator of status texts
extern const juce::Colour kFrost; // the spiral's frost while the memory is frozen
} // namespace wnd::theme
