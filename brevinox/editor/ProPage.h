#pragma once

#include "tapedeck/widgets/DeckPanel.h"
#include "tapedeck/widgets/Knob.h"

namespace brevinox
{
// The page with every deck parameter: Deck A's and Deck B's strips on either side and between
// them the "MASTER" column with the A + B badge, the Spread and Output knobs and the maker's
// name with the version. Laid out for 940 x 468 below the editor's header.
class ProPage : public juce::Component
{
public:
    explicit ProPage (juce::AudioProcessorValueTreeState& state);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The children, public so the editor can animate the strips' reels.
    DeckPanel deckA, deckB;
    Knob spread, output;

private:
    JUCE_DECLARE_NON_COPYABLE (ProPage)
};
} // namespace brevinox
