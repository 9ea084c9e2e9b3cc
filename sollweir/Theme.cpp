/*
 * Builds the fonts and paper grain that the window draws with, and dresses menus and text buttons
 * in the same palette. Riso's constructor loads the embedded typefaces, derives its fonts from
 * them and then paints the texture from its own colours. Look keeps only a reference to a Riso, so
 * that Riso must outlive it.
 */
#include "sollweir/Theme.h"

#include "common/FontData.h"

#include <BinaryData.h>

#include <cmath>

namespace slw::theme
{
using cskl::font;

juce::Typeface::Ptr embeddedTypeface (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    return cskl::typefaceFromData (data, size);
}

juce::Image makePaperTexture (const Riso& colours)
{
    constexpr int side = 512;
    juce::Image image (juce::Image::ARGB, side, side, true);
    juce::Graphics g (image);
    // The fixed seed repeats the grain only while the calls to u() keep their number and order.
    // Each value gets its own declarator because those run left to right, while the order of
    // function arguments is unspecified.
    juce::Random random (1979);
    const auto u = [&random] { return random.nextFloat(); };

    for (int i = 0; i < 9000; ++i) // specks
    {
        const float x = side * u(), y = side * u(), s = 0.5f + 0.9f * u();
        const float choice = u(), a = u();
        g.setColour (choice < 0.6f ? colours.ink.withAlpha (0.025f + 0.05f * a) : juce::Colours::white.withAlpha (0.1f + 0.15f * a));
        g.fillEllipse (x, y, s, s);
    }
    for (int i = 0; i < 260; ++i) // fibres
    {
        // Half a turn covers every direction of an undirected line; a fibre crossing the border is
        // cut off, not wrapped round.
        const float x = side * u(), y = side * u(), angle = juce::MathConstants<float>::pi * u(), length = 3.0f + 9.0f * u();
        const float a = u();
        g.setColour (colours.inkSoft.withAlpha (0.05f + 0.05f * a));
        g.drawLine (x, y, x + length * std::cos (angle), y + length * std::sin (angle), 0.5f);
    }
    for (int i = 0; i < 40; ++i) // blots
    {
        const float x = side * u(), y = side * u(), w = 1.2f + 1.6f * u();
        const float a = u();
        g.setColour (colours.ink.withAlpha (0.1f + 0.12f * a));
        const float f = 0.6f + 0.4f * u();
        g.fillEllipse (x, y, w, w * f);
    }
    return image;
}

Riso::Riso()
{
    const auto fraunces = embeddedTypeface ("FrauncesItalic_ttf");
    const auto monoSemiBold = embeddedTypeface ("IBMPlexMonoSemiBold_ttf");
    const auto mono = embeddedTypeface ("IBMPlexMonoRegular_ttf");

    titleFont = font (fraunces, 40.0f, 0.0f);
    editionFont = font (fraunces, 12.0f, 0.0f);
    glyphFont = font (fraunces, 19.0f, 0.0f);
    labelFont = font (mono, 10.0f, 0.1f);
    valueFont = font (monoSemiBold, 12.0f, 0.0f);
    captionFont = font (mono, 9.5f, 0.32f);
    presetFont = font (monoSemiBold, 12.0f, 0.12f);
    menuFont = font (mono, 13.0f, 0.0f);

    // The colours have their in-class values before this body runs, so the half-built object can
    // be passed here.
    paperTexture = makePaperTexture (*this);
}
} // namespace slw::theme

namespace slw::ui
{
Look::Look (const theme::Riso& t) : theme (t)
{
    // These colours are copied once, whereas the drawing methods below read the theme at each
    // call.
    setColour (juce::PopupMenu::backgroundColourId, theme.paper);
    setColour (juce::PopupMenu::textColourId, theme.ink);
    setColour (juce::PopupMenu::headerTextColourId, theme.blue);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, theme.pink.withAlpha ((juce::uint8) 0x40));
    setColour (juce::PopupMenu::highlightedTextColourId, theme.ink);
}

juce::Font Look::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // A 20 px button gets 9.6 px text; from 28 px up the cap of 13 applies.
    return theme.valueFont.withHeight (std::min (0.48f * (float) buttonHeight, 13.0f));
}

void Look::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (theme.paper);
    g.setColour (theme.ink.withAlpha ((juce::uint8) 0x99));
    g.drawRect (0.0f, 0.0f, (float) width, (float) height, 1.0f);
}

juce::Font Look::getPopupMenuFont()
{
    return theme.menuFont;
}
} // namespace slw::ui
