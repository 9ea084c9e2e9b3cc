#pragma once

#include "common/ShownParameterAttachment.h"
#include "wendraxa/editor/Fonts.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace wnd::ui
{
// A segmented switch for a choice or on/off parameter, with an optional caption above its box.
// A press picks the segment under the pointer, counted over the whole width.
class ChoiceSwitch : public juce::Component
{
public:
    ChoiceSwitch(juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId,
                 const juce::String& labelText, const juce::StringArray& choices);
    ChoiceSwitch(juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId,
                 const juce::String& labelText, const juce::String& offText, const juce::String& onText);
    ~ChoiceSwitch() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    // The segment a press at local x picks.
    int choiceAt(int x) const;
    // The name the MIDI-learn menu shows: the caption, or the choices joined with " / ".
    juce::String learnName() const;

    juce::SharedResourcePointer<theme::Fonts> fonts;
    juce::String parameterId;
    juce::String labelText;
    juce::StringArray choices;
    int index = 0;
    cskl::ShownParameterAttachment attachment;
};
} // namespace wnd::ui
