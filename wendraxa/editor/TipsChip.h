#pragma once

#include "wendraxa/editor/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace wnd::ui
{
// The "tips" chip on the face: shows whether tip cards are on and switches them for every
// Wendraxa window of the process.
class TipsChip : public juce::Component
{
public:
    TipsChip();

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& event) override;

    juce::SharedResourcePointer<theme::Fonts> fonts;
    bool lastShown = true; // the setting as the window last saw it (its timer repaints on a change)
};
} // namespace wnd::ui
