#pragma once

#include "common/ShownControlAttachments.h"
#include "tapedeck/widgets/Knob.h"
#include "tapedeck/widgets/ReelDisplay.h"
#include "tapedeck/widgets/ShapeSelector.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// One tape deck's strip on the Pro page: its reel display, the thirteen controls of the deck
// (delay, rate, depth, wow, flutter above; drive, cuts, level, pan below; polarity, mute and the
// oscillator shape in a row at the bottom) under a coloured header.
class DeckPanel : public juce::Component
{
public:
    // `deck` is the letter of the deck's parameter IDs, 'l' or 'r'.
    DeckPanel (juce::AudioProcessorValueTreeState& state, char deck, juce::Colour colour, juce::String title,
               juce::String subtitle);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The children, public so the editor can animate the reel; owners do not rearrange them.
    ReelDisplay reel;
    juce::Colour colour;
    juce::String title, subtitle;
    juce::OwnedArray<Knob> topKnobs, bottomKnobs;
    juce::ToggleButton phaseButton, muteButton;
    std::unique_ptr<cskl::ButtonAttachment> phaseAttachment, muteAttachment;
    ShapeSelector shapeSelector;

private:
    JUCE_DECLARE_NON_COPYABLE (DeckPanel)
};
