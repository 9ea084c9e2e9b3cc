#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The plain component an editor paints its background on and adds its controls to. The
// look-and-feel opens pop-up menus inside the nearest Surface, so they scale with the editor.
class Surface : public juce::Component
{
public:
    // Set by the owner; without it the surface draws nothing and shows its parent through.
    std::function<void (juce::Graphics&)> painter;

    void paint (juce::Graphics& g) override;
};
