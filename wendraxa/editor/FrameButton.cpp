/*
 * Draws a small framed button and runs its callback when the mouse is released over it. It keeps
 * no pressed state, and it takes no keyboard focus, so a click leaves the focus where it was.
 */
#include "wendraxa/editor/FrameButton.h"

#include "wendraxa/editor/Palette.h"

namespace wnd::ui
{
FrameButton::FrameButton(const juce::String& text, std::function<void()> click)
    : buttonText(text), onClick(std::move(click))
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

FrameButton::~FrameButton() = default;

void FrameButton::mouseUp(const juce::MouseEvent& event)
{
    // The release arrives here even when the pointer has left the button, so the bounds test lets
    // a press be cancelled by dragging off. An empty callback is skipped because calling it would
    // throw.
    const auto at = event.getPosition();
    if (at.x >= 0 && at.y >= 0 && at.x < getWidth() && at.y < getHeight() && onClick)
        onClick();
}

void FrameButton::paint(juce::Graphics& g)
{
    const auto& p = theme::palette(theme::lookOf(*this));
    const auto r = getLocalBounds().toFloat().reduced(0.65f);
    g.setColour(p.line);
    g.drawRoundedRectangle(r, 5.0f, 1.3f);

    g.setColour(p.text);
    if (buttonText == "<" || buttonText == ">")
    {
        // The sign mirrors one shape: for "<" the tip lies 2.5 left of the centre, for ">" 2.5
        // right.
        const float d = buttonText == "<" ? -1.0f : 1.0f;
        const auto c = r.getCentre();
        juce::Path chevron;
        chevron.startNewSubPath(c.x - 2.5f * d, c.y - 5.0f);
        chevron.lineTo(c.x + 2.5f * d, c.y);
        chevron.lineTo(c.x - 2.5f * d, c.y + 5.0f);
        g.strokePath(chevron, juce::PathStrokeType(1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        return;
    }
    g.setFont(fonts->label);
    g.drawText(buttonText, getLocalBounds(), juce::Justification::centred, false);
}
} // namespace wnd::ui
