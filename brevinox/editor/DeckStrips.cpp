/*
 * Places a page's two deck strips and returns the sizes it used, so the page can lay out the space
 * between them.
 */
#include "brevinox/editor/DeckStrips.h"

namespace brevinox
{
DeckStrips DeckStrips::place (juce::Component& page, juce::Component& deckA, juce::Component& deckB, int stripWidth)
{
    constexpr int margin = 14;
    DeckStrips s;
    s.innerWidth = juce::jmax (page.getWidth() - 2 * margin, 0);
    s.innerHeight = juce::jmax (page.getHeight() - 2 * margin, 0);
    s.widthA = juce::jmin (s.innerWidth, stripWidth);
    deckA.setBounds (margin, margin, s.widthA, s.innerHeight);
    // Deck A takes its width first: of 400 inner pixels it gets 270, Deck B the remaining 130.
    s.widthB = juce::jmin (s.innerWidth - s.widthA, stripWidth);
    deckB.setBounds (margin + s.innerWidth - s.widthB, margin, s.widthB, s.innerHeight);
    return s;
}
} // namespace brevinox
