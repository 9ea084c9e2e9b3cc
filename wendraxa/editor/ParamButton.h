#pragma once

#include "common/ShownParameterAttachment.h"
#include "wendraxa/editor/Fonts.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace wnd::ui
{
// A text button for an on/off parameter. A latching one flips the parameter on each press; a
// momentary one holds it at 1 from press to release (wherever the release lands).
class ParamButton : public juce::Component
{
public:
    ParamButton(juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId,
                const juce::String& buttonText, bool momentary);
    ~ParamButton() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    juce::SharedResourcePointer<theme::Fonts> fonts;
    juce::String parameterId;
    juce::String buttonText;
    bool momentary;
    bool on = false;
    bool pressed = false; // a press began on this button and has not ended
    cskl::ShownParameterAttachment attachment;
};
} // namespace wnd::ui
