#pragma once

#include <juce_graphics/juce_graphics.h>

namespace pln::ui
{
// A small chevron centred in `area`: direction 0 points left, 1 right, anything else down.
void chevron (juce::Graphics& g, juce::Rectangle<float> area, int direction, juce::Colour colour);
} // namespace pln::ui
