#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The dark-and-cream tape-machine look of the tape plug-ins' standard controls (the knobs'
// sliders, toggle buttons, the preset box and every pop-up menu, text fields, labels and slider
// text boxes). Where the typefaces come from is each product's own look. Message thread.
class DeckLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DeckLookAndFeel();

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    juce::Font getPopupMenuFont() override;

    // Menus opened from inside the editor become children of its Surface, so they scale with it.
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;

    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // The dial of drawRotarySlider in the given accent; `ringed` adds the ring shown while the
    // mouse is over the slider or dragging it.
    static void drawDial (juce::Graphics& g, juce::Rectangle<int> area, float sliderPos, float rotaryStartAngle,
                          float rotaryEndAngle, juce::Colour arc, bool ringed);

    juce::Label* createSliderTextBox (juce::Slider& slider) override;
};
