/*
 * Turns pointer positions into values between 0 and 1 and paints the bar that shows them. A press
 * below the label line starts a drag, and the callbacks then run in the order onDragStart,
 * onChange for the press and each move, onDragEnd. A press on the label line asks for a lock
 * toggle instead, but `locked` itself changes only through set(). The pointer handlers and set()
 * share `value`, which paint() reads.
 */
#include "lauvrin/editor/ValueSlider.h"

#include "lauvrin/editor/Button.h"

#include <algorithm>

namespace lauvrin::ui
{
namespace
{
// Rows 0 to 12 belong to the label and lock, so the `y > 12` test in mouseDown is the same border;
// the two must change together.
constexpr int kLabelLine = 13;
}

ValueSlider::ValueSlider (Ui& context) : ui (context)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

// At width 112 the span is 100, so x = 56 gives 0.5 and x = 3 is clamped to 0. The minimum span of
// 1 avoids a division by zero on very narrow bars.
float ValueSlider::valueAt (int x) const noexcept
{
    const float span = static_cast<float> (std::max (getWidth() - 12, 1));
    return std::clamp (static_cast<float> (x - 6) / span, 0.0f, 1.0f);
}

void ValueSlider::set (const juce::String& newName, const juce::String& newText, float newValue, bool newLocked,
                       bool newActive, juce::Colour newAccent)
{
    // The float is compared exactly, so a value coming back unchanged after a drag step costs no
    // repaint, while a model that rounds it moves the thumb.
    if (newName == name && newText == valueText && newValue == value && newLocked == locked && newActive == active
        && newAccent.getARGB() == accentColour.getARGB())
        return;
    name = newName;
    valueText = newText;
    value = newValue;
    locked = newLocked;
    active = newActive;
    accentColour = newAccent;
    repaint();
}

void ValueSlider::mouseMove (const juce::MouseEvent& e)
{
    // Cursor and repaint are handled only when the pointer crosses the label's border, not on each
    // move.
    const bool inLabel = e.getPosition().y < kLabelLine;
    if (inLabel == hoverLock)
        return;
    hoverLock = inLabel;
    setMouseCursor (hoverLock && lockable && active ? juce::MouseCursor::PointingHandCursor
                                                    : juce::MouseCursor::NormalCursor);
    repaint();
}

void ValueSlider::mouseExit (const juce::MouseEvent&)
{
    if (! hoverLock)
        return;
    hoverLock = false;
    repaint();
}

void ValueSlider::takePointer (const juce::MouseEvent& e)
{
    const float v = valueAt (e.getPosition().x);
    // Stored before the callback, so an owner that answers onChange by calling set() is compared
    // with the new value. That set() may then return early, which is why this method repaints
    // itself.
    value = v;
    if (onChange)
        onChange (v);
    repaint();
}

void ValueSlider::mouseDown (const juce::MouseEvent& e)
{
    if (! active)
        return;
    if (e.getPosition().y > 12)
    {
        // The owner hears of the start before the first onChange, so a host gesture can be open
        // when the value changes.
        dragging = true;
        if (onDragStart)
            onDragStart();
        takePointer (e);
    }
    else if (lockable && onLockClick)
        onLockClick();
}

void ValueSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Tests `dragging` rather than `active`, so a drag still runs to its matching onDragEnd if the
    // bar turns inactive meanwhile.
    if (dragging)
        takePointer (e);
}

void ValueSlider::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;
    dragging = false;
    if (onDragEnd)
        onDragEnd();
    repaint();
}

void ValueSlider::paint (juce::Graphics& g)
{
    const auto& t = ui.look();
    const int w = getWidth(), h = getHeight();
    const int labelLine = std::min (h, kLabelLine);

    g.setFont (t.captionFont);
    g.setColour (locked ? t.accent : (hoverLock && lockable && active) ? t.text : t.textDim);
    g.drawFittedText (name, juce::Rectangle<int> (0, 0, std::max (0, lockable ? w - 12 : w), labelLine),
                      juce::Justification::centredLeft, 1, 0.7f);

    if (active && lockable && (locked || hoverLock))
    {
        const int zone = std::min (w, 11);
        // At width 100 the zone is 11 wide and the 10-pixel box starts at x = 89.5, y = 1.5; the
        // name above stops at 88 and stays clear of it.
        const juce::Rectangle<float> box (static_cast<float> (w - zone) + static_cast<float> (zone - 10) / 2.0f,
                                          static_cast<float> (labelLine - 10) / 2.0f, 10.0f, 10.0f);
        Button::drawIcon (g, locked ? Button::Icon::lockClosed : Button::Icon::lockOpen, box,
                          locked ? t.accent : t.textFaint, 1.6f);
    }

    // Gap and text height shrink with the component: at height 40 the value line gets 16 pixels
    // from y = 15, at height 14 it gets none.
    const int gap = std::min (h - labelLine, 2);
    g.setFont (t.controlFont);
    g.setColour (active ? t.text : t.textFaint);
    g.drawFittedText (valueText,
                      juce::Rectangle<int> (0, labelLine + gap, w, std::max (0, std::min (h - labelLine - gap, 16))),
                      juce::Justification::centredLeft, 1, 0.75f);

    const float trackWidth = static_cast<float> (std::max (w - 12, 0));
    const float trackY = static_cast<float> (h - 8);
    g.setColour (t.track);
    g.fillRoundedRectangle (6.0f, trackY, trackWidth, 3.0f, 1.5f);
    // An inactive bar ends here with a bare track, showing neither fill nor thumb.
    if (! active)
        return;

    const auto fill = locked ? t.accent : accentColour;
    g.setColour (fill);
    g.fillRoundedRectangle (6.0f, trackY, value * trackWidth, 3.0f, 1.5f);

    // The inverse of valueAt: at width 112 a value of 0.5 lands on x = 56, so the thumb sits under
    // the pointer. The height is the middle of the 3-pixel track.
    const juce::Point<float> centre (6.0f + value * trackWidth, static_cast<float> (h) - 6.5f);
    g.setColour (locked ? t.accent : t.thumb);
    g.fillEllipse (juce::Rectangle<float> (11.0f, 11.0f).withCentre (centre));
    g.setColour (locked ? t.accent : dragging ? fill : t.text);
    g.drawEllipse (juce::Rectangle<float> (9.5f, 9.5f).withCentre (centre), 1.5f);
}
} // namespace lauvrin::ui
