#pragma once

#include "lauvrin/editor/Ui.h"

#include <functional>

namespace lauvrin::ui
{
// The horizontal value bar of the rows and the hood's settings: a label line (with a lock toggle
// when `lockable`), a value line and a thin track. The value comes straight from the pointer's
// x; owners feed the model back through `set`, which repaints only on a real change.
class ValueSlider : public juce::Component
{
public:
    explicit ValueSlider (Ui& ui);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void set (const juce::String& name, const juce::String& valueText, float value, bool locked, bool active,
              juce::Colour accentColour);

    // The value of a pointer at whole-pixel x: the bar runs from x = 6 to x = width - 6.
    float valueAt (int x) const noexcept;

    std::function<void()> onLockClick;
    std::function<void()> onDragStart;
    std::function<void()> onDragEnd;
    std::function<void (float)> onChange;
    Ui& ui;
    juce::String name;
    juce::String valueText;
    float value = 0.5f;
    bool locked = false;
    bool active = true;
    bool lockable = true;
    bool dragging = false;
    bool hoverLock = false;
    juce::Colour accentColour;

private:
    void takePointer (const juce::MouseEvent& e);
};
} // namespace lauvrin::ui
