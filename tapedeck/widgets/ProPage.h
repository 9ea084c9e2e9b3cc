#pragma once

#include "common/ShownControlAttachments.h"
#include "tapedeck/widgets/DeckPanel.h"
#include "tapedeck/widgets/Knob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The page with every deck parameter: the Tape L and Tape R strips on either side and, between
// them, the "SIGNAL" panel with the clean deck's drive, level, polarity and mute, the output
// gain, a legend of the three voices and the maker's name with the version. Laid out for its
// 1040 x 468 size below the editor's header.
class ProPage : public juce::Component
{
public:
    explicit ProPage (juce::AudioProcessorValueTreeState& state);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The children, public so the editor can animate the strips' reels.
    DeckPanel tapeL, tapeR;
    Knob driveKnob, levelKnob, outputKnob;
    juce::ToggleButton phaseButton, muteButton;
    std::unique_ptr<cskl::ButtonAttachment> phaseAttachment, muteAttachment;

private:
    JUCE_DECLARE_NON_COPYABLE (ProPage)
};
