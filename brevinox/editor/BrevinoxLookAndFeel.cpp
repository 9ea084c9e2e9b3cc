/*
 * Passes font creation and typeface lookup on to the shared tape plug-in code.
 */
#include "brevinox/editor/BrevinoxLookAndFeel.h"

juce::Font brevinox::uiFont (float height, bool bold)
{
    return defaultFaceFont (height, bold);
}

juce::Typeface::Ptr BrevinoxLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    return uiFonts->getTypefaceForFont (font);
}
