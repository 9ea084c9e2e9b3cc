#pragma once

#include "tapedeck/widgets/UiFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace dvn
{
// A font of the given height in the default face with the style "Bold" or "Regular"; the shared
// UiFonts turns it into Lato while an editor is open.
juce::Font uiFont (float height, bool bold);

// The look of the Dravenne window: Lato text, the palette's colours on the standard widgets, chip
// buttons, and rotary sliders drawn as a knob or, with the "ring" property, as a thin mix ring.
class DravenneLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    DravenneLookAndFeel();

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float startAngle, float endAngle, juce::Slider&) override;

    // A colour brightened by the amount (negative darkens): each channel c becomes
    // 255 - (255 - c) / (1 + amount), alpha kept.
    static juce::Colour brightened (juce::Colour colour, float amount);

private:
    juce::SharedResourcePointer<UiFonts> fonts;

    void drawRing (juce::Graphics&, int x, int y, int width, int height, float angle, float startAngle,
                   float endAngle, juce::Slider&);
    void drawKnob (juce::Graphics&, int x, int y, int width, int height, float angle, float startAngle,
                   float endAngle, juce::Slider&);
};
} // namespace dvn
