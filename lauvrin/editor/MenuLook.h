#pragma once

#include "lauvrin/editor/Theme.h"

namespace lauvrin::theme
{
// The window's look-and-feel: carries the current look into popup menus (five colours and the
// menu font) and text buttons; everything else is the framework's own drawing.
class MenuLook : public juce::LookAndFeel_V4
{
public:
    MenuLook() = default;

    // Menus draw on `panel` with `text`, headers in `textDim`, the highlighted item inverted.
    void apply (const Theme& theme);

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;

private:
    juce::Font menuFont { 14.0f };
};
} // namespace lauvrin::theme
