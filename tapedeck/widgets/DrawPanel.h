#pragma once

#include <juce_graphics/juce_graphics.h>

// A raised cream panel with a coloured header band carrying a title (centred when small,
// else left-aligned) and an optional right-aligned subtitle. Returns the area below the band,
// where the panel's content goes. Shared by the deck strips and the centre panels of both pages.
juce::Rectangle<float> drawPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour,
                                  const juce::String& title, const juce::String& subtitle, bool small);

// The dark rounded well, with its faint outline, that the reel and offset displays sit in:
// filling the whole w x h component.
void drawDisplayWell (juce::Graphics& g, float w, float h);
