#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace slw::theme
{
// The look of the Sollweir window: a two-colour risograph print on cream paper. One instance per
// process while a Sollweir editor is open (held through juce::SharedResourcePointer); every
// component of the window draws with it.
struct Riso
{
    Riso();

    juce::Colour paper { 0xFFF0E6CF };
    juce::Colour paperDeep { 0xFFE2D4B6 };
    juce::Colour track { 0xFFD8C9AA };
    juce::Colour outline { 0xFFC2B292 };
    juce::Colour ink { 0xFF2A2724 };
    juce::Colour inkSoft { 0xFF6D6356 };
    juce::Colour inkPale { 0xFF9A8F7E };
    juce::Colour cap { 0xFFF7F0DF };
    juce::Colour blue { 0xFF0078BF };
    juce::Colour pink { 0xFFF15060 };
    // How far the second colour layer is printed off register.
    juce::Point<float> misregister { 1.6f, 1.1f };

    juce::Font titleFont, editionFont, glyphFont, labelFont, valueFont, captionFont, presetFont, menuFont;

    // The paper grain laid over the whole window: the same pixels in every instance.
    juce::Image paperTexture;
};

// An embedded typeface, or null when the resource is missing or is not TrueType/OpenType data.
juce::Typeface::Ptr embeddedTypeface (const char* resourceName);

// Draws the seeded paper grain into a 512 x 512 image.
juce::Image makePaperTexture (const Riso& colours);
} // namespace slw::theme

namespace slw::ui
{
// The pop-up menus and text buttons of the Sollweir window.
class Look final : public juce::LookAndFeel_V4
{
public:
    explicit Look (const theme::Riso& theme);

    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override;

private:
    const theme::Riso& theme;
};
} // namespace slw::ui
