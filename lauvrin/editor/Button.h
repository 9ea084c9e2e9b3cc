#pragma once

#include "lauvrin/editor/Ui.h"

#include <functional>

namespace lauvrin::ui
{
// Every clickable control of the window: one component whose style picks the shape and whose
// icon is one of a fixed set of vector drawings. A click is a release inside the button; there
// is no pressed state. The owner sets `on`, `icon`, `label` and `accentColour` and repaints.
class Button : public juce::Component
{
public:
    enum class Style
    {
        outline,
        iconOnly,
        circle,
        segment,
        check,
        dashed,
        pill
    };

    enum class Icon
    {
        none,
        cross,
        undo,
        redo,
        lockClosed,
        lockOpen,
        remove,
        plus,
        tick,
        chevronDown,
        chevronLeft,
        chevronRight,
        gear,
        help
    };

    Button (Ui& ui, Style style, Icon icon, juce::String label);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;

    // Draws an icon designed on a 16 x 16 grid, scaled uniformly and centred in `area`; the
    // stroke keeps its width whatever the scale. `none`, `help` and unknown icons draw nothing.
    static void drawIcon (juce::Graphics& g, Icon icon, juce::Rectangle<float> area, juce::Colour colour,
                          float strokeWidth);

    // The two paths of an icon in grid units: the filled one and the stroked one (either empty).
    static std::pair<juce::Path, juce::Path> iconPaths (Icon icon);

    std::function<void()> onClick;
    Ui& ui;
    Style style;
    Icon icon;
    juce::String label;
    bool on = false;
    juce::Colour accentColour;

private:
    bool enabledAll() const;
};
} // namespace lauvrin::ui
