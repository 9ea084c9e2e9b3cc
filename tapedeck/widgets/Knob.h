#pragma once

#include "common/ShownControlAttachments.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A captioned rotary control bound to one parameter of the tree. The slider's attachment wraps
// every drag, wheel step and double-click (back to the default) in a change gesture; holding
// Ctrl, Alt or Cmd while dragging gives the slider's finer, speed-sensitive drag.
class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& caption,
          juce::Colour accent);

    juce::Slider slider; // owners may give it a tooltip

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::String caption;
    // Null when the tree has no such parameter: the slider then moves but changes nothing.
    std::unique_ptr<cskl::SliderAttachment> attachment;
};
