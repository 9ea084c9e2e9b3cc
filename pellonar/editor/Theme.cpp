/*
 * Supplies the editor's fonts, lamp colours and key cap drawing. Riso loads the three faces once,
 * and sized turns one of them into a font of a given em size through the ratio from emToHeight.
 * drawCap and drawSpaced draw straight into the caller's context; drawSpaced depends on the font
 * set there beforehand.
 */
#include "pellonar/editor/Theme.h"

#include "BinaryData.h"
#include "common/FontData.h"

namespace pln::theme
{
namespace
{
// JUCE 7 sizes a font by its ascender-to-descender span; the editor thinks in em sizes. The three
// Jost faces share their vertical metrics, so the book face's ratio serves all of them.
float emToHeight()
{
    static const float ratio = cskl::emToHeightRatio (BinaryData::Jost400Book_ttf, BinaryData::Jost400Book_ttfSize);
    return ratio;
}
} // namespace

juce::Colour desk::lamp (int i)
{
    static const juce::Colour lamps[8] { juce::Colour (0xFFC08A2B), juce::Colour (0xFFB5652A), juce::Colour (0xFFA8338A),
                                         juce::Colour (0xFF7F9A2A), juce::Colour (0xFF3AA98C), juce::Colour (0xFF8F7FC6),
                                         juce::Colour (0xFF4A6FA8), juce::Colour (0xFF6B7F86) };
    // The mask keeps the index inside the table: 8 gives entry 0 and -1 gives entry 7.
    return lamps[i & 7];
}

Riso::Riso()
    : book (cskl::typefaceFromData (BinaryData::Jost400Book_ttf, BinaryData::Jost400Book_ttfSize)),
      medium (cskl::typefaceFromData (BinaryData::Jost500Medium_ttf, BinaryData::Jost500Medium_ttfSize)),
      semi (cskl::typefaceFromData (BinaryData::Jost600Semi_ttf, BinaryData::Jost600Semi_ttfSize))
{
}

juce::Font Riso::sized (const juce::Typeface::Ptr& typeface, float size, float tracking)
{
    // Without a typeface the default font is used; its height of 14 is replaced on the next line.
    // The tracking is a fraction of the converted height, not of `size`.
    juce::Font font = typeface != nullptr ? juce::Font (typeface) : juce::Font (14.0f, juce::Font::plain);
    return font.withHeight (size * emToHeight()).withExtraKerningFactor (tracking);
}

void drawCap (juce::Graphics& g, juce::Rectangle<float> area, bool down, bool hot)
{
    constexpr float corner = 5.0f;
    // The half-pixel inset puts the one-pixel outline on pixel centres, where it stays sharp.
    const juce::Rectangle<float> inner { area.getX() + 0.5f, area.getY() + 0.5f, std::max (area.getWidth() - 1.0f, 0.0f),
                                         std::max (area.getHeight() - 1.0f, 0.0f) };
    if (down)
    {
        g.setColour (desk::ink);
        // In an area 24 high the slab runs from 1.5 to 23.5, the same lower edge as the shadow of
        // a raised cap, so pressing does not shift the base. `hot` has no effect on a cap that is
        // down.
        g.fillRoundedRectangle ({ inner.getX(), inner.getY() + 1.0f, inner.getWidth(), std::max (inner.getHeight() - 1.0f, 0.0f) },
                                corner);
        return;
    }

    const juce::Rectangle<float> face { inner.getX(), inner.getY(), inner.getWidth(), std::max (inner.getHeight() - 1.5f, 0.0f) };
    g.setColour (desk::ink.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle (face.translated (0.0f, 1.5f), corner);
    g.setColour (hot ? juce::Colour (0xFFFFFFFF) : desk::cap);
    g.fillRoundedRectangle (face, corner);
    g.setColour (hot ? desk::ink3 : desk::edge);
    g.drawRoundedRectangle (face, corner, 1.0f);
}

void drawSpaced (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    const auto font = g.getCurrentFont();
    // At a font height of 20 and a tracking of 0.1 the last letter is followed by a gap of 2, so
    // the text moves right by 1.
    const auto shift = font.getExtraKerningFactor() * font.getHeight() * 0.5f;
    g.drawText (text, area.translated (shift, 0.0f), juce::Justification::centred, false);
}
} // namespace pln::theme
