#pragma once

#include "lauvrin/editor/Ui.h"

#include <functional>

namespace lauvrin::ui
{
// The hood: the side panel that lays the rack open. For now its ground, its edge line and its
// title; the rows and the commands come later and report through the two callbacks.
class HoodPanel : public juce::Component
{
public:
    explicit HoodPanel (LauvrinProcessor& processor);

    void paint (juce::Graphics&) override;
    void resized() override;

    // Brings the panel in line with the look and the rack.
    void refresh();

    // Called with a slot's uid when one of its controls is pressed (the eye flashes the slot).
    std::function<void (unsigned int)> onFlashSlot;
    // Called by the manual button.
    std::function<void()> onOpenManual;

    Ui ui;
    juce::Rectangle<int> headerArea;
    // Where the title may run: the header's left part up to the undo button.
    juce::Rectangle<int> titleArea;
};
} // namespace lauvrin::ui
