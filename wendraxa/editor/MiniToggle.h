#pragma once

#include "wendraxa/editor/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wnd::ui
{
// The tiny one-letter toggle of a transformation row ("M" or "S"). Any press, a right click too,
// calls onClick; it asks isOn at every paint and keeps no state of its own.
class MiniToggle : public juce::Component
{
public:
    MiniToggle(const juce::String& toggleText, std::function<bool()> isOn, std::function<void()> onClick);
    ~MiniToggle() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    juce::SharedResourcePointer<theme::Fonts> fonts;
    juce::String toggleText;
    std::function<bool()> isOn;
    std::function<void()> onClick;
};
} // namespace wnd::ui
