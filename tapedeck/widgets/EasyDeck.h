#pragma once

#include "common/ShownControlAttachments.h"
#include "tapedeck/widgets/Knob.h"
#include "tapedeck/widgets/ReelDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// One tape deck's strip on the Easy page: its reel display and the controls the Easy mapping
// leaves to the deck (drive, level, pan, polarity and mute) above a one-line hint.
class EasyDeck : public juce::Component
{
public:
    // `deck` is the letter of the deck's parameter IDs, 'l' or 'r'.
    EasyDeck (juce::AudioProcessorValueTreeState& state, char deck, juce::Colour colour, juce::String title,
              juce::String subtitle, juce::String hint);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The children, public so the editor can animate the reel; owners do not rearrange them.
    ReelDisplay reel;
    juce::Colour colour;
    juce::String title, subtitle, hint;
    juce::OwnedArray<Knob> knobs;
    juce::ToggleButton phaseButton, muteButton;
    std::unique_ptr<cskl::ButtonAttachment> phaseAttachment, muteAttachment;

private:
    JUCE_DECLARE_NON_COPYABLE (EasyDeck)
};
