#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The two-segment EASY / PRO switch in the editor header. It only reports the user's choice;
// the editor does the switching and sets `easy` itself when the mode changes elsewhere.
class ModeSwitch : public juce::Component
{
public:
    // Called with the new Easy state after the mouse changed it.
    std::function<void (bool)> onChange;
    bool easy = true;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
};
