/*
 * Paints the shared backgrounds of the deck widgets: a panel with a coloured title band, and the
 * recessed field behind a display. Both only draw; the panel function also returns the area left
 * under its band.
 */
#include "tapedeck/widgets/DrawPanel.h"

#include "tapedeck/widgets/Fonts.h"
#include "tapedeck/widgets/Palette.h"

namespace
{
constexpr float cornerSize = 10.0f;
constexpr float bandHeight = 34.0f;
constexpr float textInset = 14.0f;
} // namespace

juce::Rectangle<float> drawPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour,
                                  const juce::String& title, const juce::String& subtitle, bool small)
{
    const float x = area.getX();
    const float y = area.getY();
    const float w = area.getWidth();
    const float h = area.getHeight();
    // A panel lower than 34 pixels is all band, and the returned area then has a height of 0.
    const float b = juce::jmin (h, bandHeight);

    // The shadow lies 2 pixels lower and is painted first, so the panel covers all but its bottom
    // edge.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x2e));
    g.fillRoundedRectangle (area.translated (0.0f, 2.0f), cornerSize);

    g.setColour (palette::panel);
    g.fillRoundedRectangle (area, cornerSize);

    // The band follows the panel's rounded top corners and ends square.
    juce::Path band;
    band.addRoundedRectangle (x, y, w, b, cornerSize, cornerSize, true, true, false, false);
    g.setColour (colour);
    g.fillPath (band);

    // Title and subtitle share this rectangle, the subtitle aligned to the right.
    const juce::Rectangle<float> text (x + textInset, y, juce::jmax (w - 2.0f * textInset, 0.0f), b);
    g.setColour (palette::cream);
    g.setFont (uiFont (small ? 13.0f : 15.0f, true).withExtraKerningFactor (0.12f));
    g.drawText (title, text, small ? juce::Justification::centred : juce::Justification::centredLeft, true);

    if (subtitle.isNotEmpty())
    {
        g.setFont (uiFont (12.0f, false));
        g.setColour (palette::cream.withAlpha ((juce::uint8) 0xd9));
        g.drawText (subtitle, text, juce::Justification::centredRight, true);
    }

    // A 300 by 200 area at the origin gives back x 0, y 34, width 300 and height 166.
    return { x, y + b, w, h - b };
}

// Draws from the graphics origin, so the caller's origin must be the well's top left corner. The
// outline is inset by half a pixel to keep its full width inside.
void drawDisplayWell (juce::Graphics& g, float w, float h)
{
    g.setColour (palette::panelDark);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f);
    g.setColour (palette::ink.withAlpha ((juce::uint8) 0x40));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 8.0f, 1.0f);
}
