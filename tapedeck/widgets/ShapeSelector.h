#pragma once

#include "common/ShownParameterAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Picks a tape deck's oscillator shape (0 Sine, 1 Triangle, 2 Random) with three clickable
// segments, each showing its wave: a titled column of rows (stacked) or a bar of three. It can
// drive a second shape parameter along with the first; the display follows the first only.
class ShapeSelector : public juce::Component, public juce::SettableTooltipClient
{
public:
    ShapeSelector (juce::RangedAudioParameter& parameter, juce::Colour colour, bool stacked,
                   juce::RangedAudioParameter* secondParameter);

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    juce::Rectangle<float> segment (int index) const;
    void paintStacked (juce::Graphics& g);
    void paintBar (juce::Graphics& g);

    juce::RangedAudioParameter& parameter;
    juce::RangedAudioParameter* secondParameter;
    juce::Colour colour;
    bool stacked;
    std::unique_ptr<cskl::ShownParameterAttachment> attachment;
    std::unique_ptr<cskl::ShownParameterAttachment> secondAttachment;
    int selected = 0;
};
