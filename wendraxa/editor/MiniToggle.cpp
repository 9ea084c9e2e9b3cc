/*
 * Draws a small button whose lit state comes from one callback and whose press runs another. Since
 * the state lives outside, a press runs its callback first and then asks for a repaint, and that
 * paint queries the state afresh. Both callbacks must be set, as an empty std::function throws
 * when called.
 */
#include "wendraxa/editor/MiniToggle.h"

#include "wendraxa/editor/Palette.h"

namespace wnd::ui
{
MiniToggle::MiniToggle(const juce::String& text, std::function<bool()> on, std::function<void()> click)
    : toggleText(text), isOn(std::move(on)), onClick(std::move(click))
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

MiniToggle::~MiniToggle() = default;

void MiniToggle::mouseDown(const juce::MouseEvent&)
{
    onClick();
    repaint();
}

void MiniToggle::paint(juce::Graphics& g)
{
    const auto& p = theme::palette(theme::lookOf(*this));
    // Half the 1.0 stroke, so the outline stays wholly inside the bounds.
    const auto r = getLocalBounds().toFloat().reduced(0.5f);
    if (isOn())
    {
        g.setColour(p.text);
        g.fillRoundedRectangle(r, 3.0f);
        g.setColour(p.panel);
    }
    else
    {
        // 0x73 is 115 of 255, an outline at about 45 % of the text colour.
        g.setColour(p.text.withAlpha(static_cast<juce::uint8>(0x73)));
        g.drawRoundedRectangle(r, 3.0f, 1.0f);
        g.setColour(p.text);
    }
    g.setFont(fonts->caption);
    g.drawText(toggleText, getLocalBounds(), juce::Justification::centred, false);
}
} // namespace wnd::ui
