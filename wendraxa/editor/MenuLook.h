#pragma once

#include "wendraxa/editor/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the Wendraxa window's popup menus and of the preset combo box, in the current look.
// Its colours change only in refresh(), which owners call (after a look lookup) before each menu.
namespace wnd::theme
{
class MenuLook : public juce::LookAndFeel_V4
{
public:
    MenuLook();

    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    // Menus open inside the top-level component of their target, not in a desktop window.
    juce::Component* getParentComponentForMenuOptions(const juce::PopupMenu::Options& options) override;
    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;

    // Reads the menu colours from the palette of currentLook().
    void refresh();

    // The box the shortcut text of a menu item is drawn in.
    static juce::Rectangle<int> shortcutArea(juce::Rectangle<int> area);

    juce::SharedResourcePointer<Fonts> fonts;
};
} // namespace wnd::theme
