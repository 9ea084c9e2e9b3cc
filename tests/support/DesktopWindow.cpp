// The X headers come in for the framework's Xlib function table alone.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "DesktopWindow.h"
#include "UiTest.h"

#include <algorithm>

namespace uitest
{
namespace
{
// The framework installs an X error handler only in a standalone app; a test process keeps
// Xlib's, which ends the process on any error. A bare X server without a window manager lacks
// atoms that the framework sets on a new window, so those requests fail: ignore X errors as the
// standalone app does.
void ignoreXErrors()
{
#if JUCE_LINUX || JUCE_BSD
    static const bool installed = []
    {
        juce::X11Symbols::getInstance()->xSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
        return true;
    }();
    juce::ignoreUnused (installed);
#endif
}
} // namespace

DesktopWindow::DesktopWindow (juce::Component& c) : component (c)
{
    ignoreXErrors();
    component.addToDesktop (0);
    component.setVisible (true);
    windowPeer = component.getPeer();
    jassert (windowPeer != nullptr);
}

DesktopWindow::~DesktopWindow()
{
    if (component.isOnDesktop())
        component.removeFromDesktop();
}

void DesktopWindow::click (juce::Point<float> position)
{
    // On a desktop the window manager gives a pressed window the focus; a bare X server has none,
    // and the framework keeps a menu or a tip up only while the program holds the focus.
    if (! juce::Process::isForegroundProcess())
    {
        windowPeer->grabFocus();
        pumpUntil ([] { return juce::Process::isForegroundProcess(); }, 1000);
    }
    // A person's press has the pointer where it presses. The framework asks the system where the
    // pointer is when it is not dragging (an open menu stays up while the pointer is over it): the
    // pointer is moved there first, or it stays wherever the display left it, which in a test run
    // alone is the middle of the screen, over the menu.
    const auto onScreen = component.localPointToGlobal (position).roundToInt();
    if (juce::Desktop::getMousePosition() != onScreen)
    {
        juce::Desktop::setMousePosition (onScreen);
        pumpUntil ([onScreen] { return juce::Desktop::getMousePosition() == onScreen; }, 1000);
    }
    using Source = juce::MouseInputSource;
    // The mouse source is the process's one: its clicks count as double clicks by their times.
    static juce::int64 time = 0;
    time = std::max (time + 2000, juce::Time::currentTimeMillis());
    windowPeer->handleMouseEvent (Source::InputSourceType::mouse, position, juce::ModifierKeys::leftButtonModifier,
                                  Source::defaultPressure, Source::defaultOrientation, time);
    windowPeer->handleMouseEvent (Source::InputSourceType::mouse, position, juce::ModifierKeys(),
                                  Source::defaultPressure, Source::defaultOrientation, time + 50);
}

void DesktopWindow::click (juce::Component& target)
{
    click (component.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat());
}

void DesktopWindow::key (int keyCode)
{
    windowPeer->handleKeyPress (juce::KeyPress (keyCode));
}
} // namespace uitest
