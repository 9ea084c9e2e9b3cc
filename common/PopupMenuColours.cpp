/*
 * Writes five colours into the given look-and-feel under JUCE's popup menu ids, replacing what
 * those ids held before; its other colours stay as they were, and no menu is repainted here.
 */
#include "common/PopupMenuColours.h"

namespace cskl
{
void setPopupMenuColours (juce::LookAndFeel& look, juce::Colour background, juce::Colour text, juce::Colour header,
                          juce::Colour highlightedBackground, juce::Colour highlightedText)
{
    look.setColour (juce::PopupMenu::backgroundColourId, background);
    look.setColour (juce::PopupMenu::textColourId, text);
    look.setColour (juce::PopupMenu::headerTextColourId, header);
    look.setColour (juce::PopupMenu::highlightedBackgroundColourId, highlightedBackground);
    look.setColour (juce::PopupMenu::highlightedTextColourId, highlightedText);
}
} // namespace cskl
