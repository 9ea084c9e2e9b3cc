/*
 * Serves the Lato face, bold or not by the font's style, for the default sans-serif name; other
 * names and a missing face use JUCE's lookup.
 */
#include "trevassa/TrevassaLookAndFeel.h"

#include "tapedeck/widgets/Fonts.h"
#include "tapedeck/widgets/UiFonts.h"

juce::Typeface::Ptr TrevassaLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
        return juce::LookAndFeel::getTypefaceForFont (font);

    if (auto face = latoFace (UiFonts::asksForBold (font.getTypefaceStyle())))
        return face;

    return juce::LookAndFeel::getTypefaceForFont (font);
}
