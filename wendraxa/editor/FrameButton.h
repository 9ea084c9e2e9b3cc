#pragma once

#include "wendraxa/editor/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wnd::ui
{
// A framed button of the preset bar: "<" and ">" are drawn as chevrons, other texts as text. A
// release of any button inside it clicks.
class FrameButton : public juce::Component
{
public:
    FrameButton(const juce::String& buttonText, std::function<void()> onClick);
    ~FrameButton() override;

    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    juce::SharedResourcePointer<theme::Fonts> fonts;
    juce::String buttonText;
    std::function<void()> onClick;
};
} // namespace wnd::ui
