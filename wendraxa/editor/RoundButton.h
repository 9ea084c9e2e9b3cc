#pragma once

#include "wendraxa/editor/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A round icon button ("undo", "redo", "settings", "help", "open", "close"). It clicks on a
// left release inside it; a disabled look (enabledWhen false) only changes the drawing.
namespace wnd::ui
{
class RoundButton : public juce::Component
{
public:
    RoundButton(const juce::String& icon, std::function<void()> onClick);
    ~RoundButton() override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    // The icon's outline in its 16 x 16 design box (every icon but "help").
    static juce::Path iconPath(const juce::String& icon);

    std::function<bool()> enabledWhen; // empty: enabled
    juce::SharedResourcePointer<theme::Fonts> fonts;
    juce::String icon;
    std::function<void()> onClick;
};
} // namespace wnd::ui
