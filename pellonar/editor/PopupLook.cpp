/*
 * The constructor stores the menu colours in the look itself, where both the framework's item
 * drawing and the background override look them up, while the font comes from the theme on each
 * request.
 */
#include "pellonar/editor/PopupLook.h"

namespace pln::ui
{
using namespace pln::theme;

// Only a reference to the theme is kept, so it must outlive the look.
Look::Look (const Riso& riso) : theme (riso)
{
    setColour (juce::PopupMenu::backgroundColourId, desk::cap);
    setColour (juce::PopupMenu::textColourId, desk::ink);
    setColour (juce::PopupMenu::headerTextColourId, desk::ink3);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, desk::ink);
    setColour (juce::PopupMenu::highlightedTextColourId, desk::cap);
}

Look::~Look() = default;

void Look::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (desk::edge);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

juce::Font Look::getPopupMenuFont()
{
    return Riso::sized (theme.book, 14.0f, 0.0f);
}
} // namespace pln::ui
