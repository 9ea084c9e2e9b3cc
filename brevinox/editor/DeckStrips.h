#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brevinox
{
// Where both pages put their two deck strips: 14 pixels inside the page, Deck A at the left and
// Deck B at the right edge, each at most `stripWidth` wide and never wider than the page leaves.
struct DeckStrips
{
    int innerWidth = 0;  // the page less its 14-pixel margins
    int innerHeight = 0;
    int widthA = 0;
    int widthB = 0;

    static DeckStrips place (juce::Component& page, juce::Component& deckA, juce::Component& deckB, int stripWidth);
};
} // namespace brevinox
