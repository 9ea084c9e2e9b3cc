/*
 * A small toggle that reads the tips switch at each paint and flips it on a click, keeping no copy
 * of the state itself.
 */
#include "wendraxa/editor/TipsChip.h"

#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/TipTag.h"
#include "wendraxa/editor/TipsSwitch.h"

namespace wnd::ui
{
TipsChip::TipsChip()
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    tips::tag(*this, "tips");
}

void TipsChip::paint(juce::Graphics& g)
{
    const auto& p = theme::palette(theme::lookOf(*this));
    const bool on = tips::enabled();
    // Inset by half the 1.3 px stroke so the border is not clipped; tiny sizes end at zero instead
    // of going negative.
    const juce::Rectangle<float> frame(0.65f, 0.65f, std::max(0.0f, static_cast<float>(getWidth()) - 1.3f),
                                       std::max(0.0f, static_cast<float>(getHeight()) - 1.3f));
    g.setColour(on ? p.text.withAlpha(static_cast<juce::uint8>(0xb2)) : p.line);
    g.drawRoundedRectangle(frame, 5.0f, 1.3f);
    g.setColour(on ? p.text : p.textFaint);
    g.setFont(fonts->label);
    g.drawText("tips", getLocalBounds(), juce::Justification::centred, false);
}

void TipsChip::mouseUp(const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        return;
    // The release must lie inside the chip, so dragging off before letting go cancels the click.
    const auto at = event.getPosition();
    if (at.x >= 0 && at.y >= 0 && at.x < getWidth() && at.y < getHeight())
    {
        tips::setEnabled(!tips::enabled());
        repaint();
    }
}
} // namespace wnd::ui
