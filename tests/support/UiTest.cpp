/*
 * Drives widgets and reads them back without a host: it records parameter callbacks, makes mouse
 * events, tests snapshot pixels and runs the message loop by hand. The pump functions all step the
 * same JUCE dispatch call, which returns false when nothing is pending. Nothing asynchronous
 * arrives until one of them runs, so tests pump between an action and its check.
 */
#include "support/UiTest.h"

#include <memory>

namespace juce
{
// JUCE's own message dispatch step on Linux (juce_linux_Messaging.cpp).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace uitest
{
HostView::HostView (juce::AudioProcessorParameter& p) : parameter (p)
{
    parameter.addListener (this);
}

HostView::~HostView()
{
    parameter.removeListener (this);
}

void HostView::parameterValueChanged (int, float newValue)
{
    values.push_back (newValue);
    // The gesture's begin must arrive before the change and its end after it; otherwise the change
    // counts as outside.
    if (! open)
        ++changesOutsideGesture;
}

void HostView::parameterGestureChanged (int, bool starting)
{
    if (starting)
        ++begins;
    else
        ++ends;
    open = starting;
}

juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers,
                          int clicks, juce::Point<float> downPosition)
{
    // Each event gets its own time: the slider ignores a wheel event with the time of the last one.
    static juce::int64 clock = juce::Time::currentTimeMillis();
    const juce::Time now (++clock);

    // A negative x in downPosition means no separate press point: the event then counts as pressed
    // where it is and not dragged. A press at (10, 10) with the position at (10, 30) makes a drag.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             downPosition.x < 0.0f ? position : downPosition, now, clicks,
                             downPosition.x >= 0.0f && downPosition != position);
}

bool pixelNear (const juce::Image& image, int x, int y, juce::Colour colour, int tolerance)
{
    const auto p = image.getPixelAt (x, y);
    return std::abs (p.getRed() - colour.getRed()) <= tolerance && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
           && std::abs (p.getBlue() - colour.getBlue()) <= tolerance && std::abs (p.getAlpha() - colour.getAlpha()) <= tolerance;
}

bool nearbyPixelNear (const juce::Image& image, juce::Point<int> point, juce::Colour colour, int tolerance)
{
    // For the point (5, 5) this covers x and y from 4 to 6; countNear cuts off what lies outside
    // the picture.
    return countNear (image, juce::Rectangle<int> (point.x - 1, point.y - 1, 3, 3), colour, tolerance) > 0;
}

int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    const auto clipped = area.getIntersection (image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (pixelNear (image, x, y, colour, tolerance))
                ++count;
    return count;
}

void pumpMessages()
{
    // The cap ends the loop even when each message posts another, so up to 1000 are run and some
    // may then remain.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

void pumpFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    // It sleeps only when the queue was empty, so waiting messages run back to back and an idle
    // wait does not spin.
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

bool pumpUntil (const std::function<bool()>& done, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    // Asked once more because the last message dispatched before the deadline may have met the
    // condition. The callback runs many times, so it should only look.
    return done();
}

bool runTimersDueNow (int milliseconds)
{
    // The framework's timer thread counts every timer down by the same elapsed times and calls all
    // whose count has run out in one pass of the message loop: when this one's has run out, so
    // has that of every timer started earlier with a delay that has passed by now.
    auto fired = std::make_shared<bool> (false);
    // The flag is shared because the timer can still fire after a timeout, when this function has
    // already returned.
    juce::Timer::callAfterDelay (1, [fired] { *fired = true; });
    return pumpUntil ([fired] { return *fired; }, milliseconds);
}

bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void choose (juce::ComboBox& box, int id)
{
    // Selecting the current id again would notify nobody, so that case calls onChange directly,
    // which reaches the callback but not the box's listeners. The synchronous notification means
    // the callbacks have run on return.
    if (id != box.getSelectedId())
        box.setSelectedId (id, juce::sendNotificationSync);
    else if (box.onChange)
        box.onChange();
}

juce::StringArray menuLines (juce::ComboBox& box)
{
    juce::StringArray lines;
    // The iterator does not descend into submenus, so only top-level items are listed.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            lines.add ("# " + item.text);
        else if (item.isSeparator)
            lines.add ("---");
        else
            lines.add (juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (off)"));
    }
    return lines;
}
} // namespace uitest
