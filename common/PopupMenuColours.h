#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The five colours of a popup menu, set on a look-and-feel in one place so every editor's menu
// look sets the same ids in the same order.
namespace cskl
{
// Sets, in this order: the menu background, the item text, the section header text, the
// highlighted item's background and the highlighted item's text.
void setPopupMenuColours (juce::LookAndFeel& look, juce::Colour background, juce::Colour text, juce::Colour header,
                          juce::Colour highlightedBackground, juce::Colour highlightedText);
} // namespace cskl
