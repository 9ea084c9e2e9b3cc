#pragma once

#include <juce_graphics/juce_graphics.h>

// Channel arithmetic shared by the deck widgets; alpha is kept, results are truncated.

// Red, green and blue times 5/6: an accent dark enough for small readout text on the panels.
inline juce::Colour fiveSixthsShade (juce::Colour c)
{
    return juce::Colour::fromRGBA ((juce::uint8) (c.getRed() * 5 / 6), (juce::uint8) (c.getGreen() * 5 / 6),
                                   (juce::uint8) (c.getBlue() * 5 / 6), c.getAlpha());
}

// Each of red, green and blue moved toward white, keeping the given share of its distance.
inline juce::Colour towardWhite (juce::Colour c, float keptDistance)
{
    auto channel = [keptDistance] (juce::uint8 v) { return (juce::uint8) (255.0f - (float) (255 - v) * keptDistance); };
    return juce::Colour::fromRGBA (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
