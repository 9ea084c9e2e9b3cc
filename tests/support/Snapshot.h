#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cskl::test
{
// Paints a component into an image without a display.
juce::Image snapshot (juce::Component& component, float scale = 1.0f);

// Saves the image as <snapshot folder>/<name>.png for a person to look at; returns the file.
juce::File savePng (const juce::Image& image, const juce::String& name);

// Whether two pictures are the same, pixel for pixel.
bool samePixels (const juce::Image& a, const juce::Image& b);

// Fraction of pixels that differ from the first pixel: a cheap "something was drawn" check.
double paintedFraction (const juce::Image& image);
} // namespace cskl::test
