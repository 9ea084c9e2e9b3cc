#pragma once

#include <juce_graphics/juce_graphics.h>

// The dark body and outline of the header controls (mode switch, icon buttons, combo box).
namespace headerColours
{
inline const juce::Colour body { 0xff3a352f };
inline const juce::Colour outline { 0xff5a5148 };
} // namespace headerColours
