#pragma once

#include "common/ShownParameterAttachment.h"

namespace cskl
{
// The framework's slider and button attachments, built on ShownParameterAttachment: the control
// shows the value the product plays, so a NaN from the host never reaches it.
class SliderAttachment final : private juce::Slider::Listener
{
public:
    SliderAttachment (juce::RangedAudioParameter&, juce::Slider&, juce::UndoManager* = nullptr);
    // The parameter of the tree with this ID, with the tree's undo manager.
    SliderAttachment (juce::AudioProcessorValueTreeState&, const juce::String& parameterId, juce::Slider&);
    ~SliderAttachment() override;

private:
    void setValue (float newValue);
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override { attachment.beginGesture(); }
    void sliderDragEnded (juce::Slider*) override { attachment.endGesture(); }

    juce::Slider& slider;
    ShownParameterAttachment attachment;
    bool ignoreCallbacks = false;
};

class ButtonAttachment final : private juce::Button::Listener
{
public:
    ButtonAttachment (juce::RangedAudioParameter&, juce::Button&, juce::UndoManager* = nullptr);
    ButtonAttachment (juce::AudioProcessorValueTreeState&, const juce::String& parameterId, juce::Button&);
    ~ButtonAttachment() override;

private:
    void setValue (float newValue);
    void buttonClicked (juce::Button*) override;

    juce::Button& button;
    ShownParameterAttachment attachment;
    bool ignoreCallbacks = false;
};
} // namespace cskl
