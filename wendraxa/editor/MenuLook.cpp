/*
 * Supplies the colours, fonts and drawing of popup menus and of a combo box. Menu colours are
 * copied from the palette by refresh and stay until its next call, while the shortcut text and the
 * combo box look up the palette each time they are drawn. The combo box's frame and chevron are
 * drawn here, but its text belongs to the label that positionComboBoxText places.
 */
#include "wendraxa/editor/MenuLook.h"

#include "common/PopupMenuColours.h"
#include "wendraxa/editor/Palette.h"

#include <algorithm>

namespace wnd::theme
{
MenuLook::MenuLook()
{
    refresh();
}

void MenuLook::refresh()
{
    const auto& p = palette(currentLook());
    // The highlighted item is drawn inverted.
    cskl::setPopupMenuColours(*this, p.panel, p.text, p.textDim, p.text, p.panel);
}

juce::Rectangle<int> MenuLook::shortcutArea(juce::Rectangle<int> area)
{
    // An item 200 wide gets a margin of 5 and a text box 184 wide, starting 6 from its left edge.
    // The clamps keep very narrow items from giving a negative size.
    const int margin = std::min(5, area.getWidth() / 20);
    const int width = std::max(0, std::max(0, std::max(0, area.getWidth() - 2) - 2 * margin) - 4);
    return {area.getX() + margin + 1, area.getY() + 1, width, std::max(0, area.getHeight() - 2)};
}

void MenuLook::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                 bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                 const juce::String& text, const juce::String& shortcutKeyText,
                                 const juce::Drawable* icon, const juce::Colour* textColour)
{
    // The base class gets an empty shortcut text so that it draws everything else; the shortcut is
    // then added below in this window's own font and colour.
    LookAndFeel_V4::drawPopupMenuItem(g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, {},
                                      icon, textColour);
    if (isSeparator || shortcutKeyText.isEmpty())
        return;

    const auto& p = palette(currentLook());
    g.setFont(fonts->label.withHeight(11.5f));
    g.setColour(isHighlighted ? p.panel.withAlpha(static_cast<juce::uint8>(0xb2)) : p.textDim);
    // One line at a minimum scale of 1.0 means a long shortcut is shortened rather than squeezed.
    g.drawFittedText(shortcutKeyText, shortcutArea(area), juce::Justification::centredRight, 1, 1.0f);
}

juce::Font MenuLook::getPopupMenuFont()
{
    return fonts->label.withHeight(13.0f);
}

juce::Component* MenuLook::getParentComponentForMenuOptions(const juce::PopupMenu::Options& options)
{
    if (auto* target = options.getTargetComponent())
        return target->getTopLevelComponent();
    // Without a target the options' own parent is used, which may be null.
    return options.getParentComponent();
}

void MenuLook::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto& p = palette(lookOf(box));
    box.setColour(juce::ComboBox::textColourId, p.text);

    g.setColour(p.line);
    // The inset of 0.65 is half the line width, which keeps the outline inside the box.
    g.drawRoundedRectangle(0.65f, 0.65f, std::max(0.0f, static_cast<float>(width) - 1.3f),
                           std::max(0.0f, static_cast<float>(height) - 1.3f), 5.0f, 1.3f);

    const float cx = static_cast<float>(width) - 13.0f, cy = static_cast<float>(height) * 0.5f;
    juce::Path chevron;
    chevron.startNewSubPath(cx - 4.0f, cy - 2.0f);
    chevron.lineTo(cx, cy + 2.0f);
    chevron.lineTo(cx + 4.0f, cy - 2.0f);
    g.setColour(p.text);
    g.strokePath(chevron, juce::PathStrokeType(1.3f));
}

juce::Font MenuLook::getComboBoxFont(juce::ComboBox&)
{
    return fonts->label;
}

void MenuLook::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The label ends 18 before the right edge and the chevron starts 17 before it, so the text
    // stays clear of the chevron; a change to either offset needs the other checked.
    label.setBounds(8, 0, box.getWidth() - 26, box.getHeight());
    label.setFont(getComboBoxFont(box));
}
} // namespace wnd::theme
