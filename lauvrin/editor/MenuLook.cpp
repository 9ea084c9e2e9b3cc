/*
 * Copies a look's menu colours and font into the framework's look-and-feel, so a changed look must
 * be applied again to show.
 */
#include "lauvrin/editor/MenuLook.h"

#include "common/PopupMenuColours.h"

#include <algorithm>

namespace lauvrin::theme
{
void MenuLook::apply (const Theme& theme)
{
    cskl::setPopupMenuColours (*this, theme.panel, theme.text, theme.textDim, theme.text, theme.panel);
    menuFont = theme.menuFont;
}

juce::Font MenuLook::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Half the button height, at most 14: height 20 gives 10, height 32 gives 14.
    return menuFont.withHeight (std::min (0.5f * static_cast<float> (buttonHeight), 14.0f));
}

juce::Font MenuLook::getPopupMenuFont()
{
    return menuFont;
}
} // namespace lauvrin::theme
