#pragma once

#include <juce_graphics/juce_graphics.h>

namespace pln::ui
{
// The dark rounded glass behind the meters, readouts and analysis views, with a light edge one
// pixel below.
void drawGlassPanel (juce::Graphics& g, float width, float height);
} // namespace pln::ui
