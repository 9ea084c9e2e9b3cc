#pragma once

#include "common/ShownParameterAttachment.h"
#include "wendraxa/editor/Fonts.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace wnd::ui
{
// A small on/off chip in an accent colour; a press flips its parameter. Owners size it from its
// text: 7 units per character plus 14.
class ParamChip : public juce::Component
{
public:
    ParamChip(juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId,
              const juce::String& chipText, juce::Colour colour);
    ~ParamChip() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    juce::SharedResourcePointer<theme::Fonts> fonts;
    juce::String parameterId;
    juce::String chipText;
    juce::Colour colour;
    bool on = false;
    cskl::ShownParameterAttachment attachment;
};
} // namespace wnd::ui
