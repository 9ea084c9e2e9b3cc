/*
 * Installs the object as JUCE's default look-and-feel for its lifetime and answers requests for
 * the default sans-serif name with one of two faces loaded at construction. Other typeface names
 * fall through to LookAndFeel_V4.
 */
#include "tapedeck/widgets/UiFonts.h"

#include "tapedeck/widgets/Fonts.h"

UiFonts::UiFonts()
    : regular (latoFace (false)),
      bold (latoFace (true))
{
    juce::Desktop::getInstance().setDefaultLookAndFeel (this);
    // Fonts resolved before (by the framework's default look) are looked up again, through this.
    juce::Typeface::clearTypefaceCache();
}

UiFonts::~UiFonts()
{
    // Unhook first, then empty the cache, and only then release the faces, so no later font lookup
    // reaches this object.
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
    bold = nullptr;
    regular = nullptr;
}

bool UiFonts::asksForBold (const juce::String& style)
{
    const auto lower = style.toLowerCase();
    return style.containsWholeWordIgnoreCase ("Bold") || lower.contains ("bold") || lower.contains ("semi");
}

juce::Typeface::Ptr UiFonts::getTypefaceForFont (const juce::Font& font)
{
    if (regular == nullptr || font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
        return juce::LookAndFeel_V4::getTypefaceForFont (font);

    if (asksForBold (font.getTypefaceStyle()) && bold != nullptr)
        return bold;
    return regular;
}

juce::Font defaultFaceFont (float height, bool bold)
{
    return fontForFace (nullptr, height, bold);
}
