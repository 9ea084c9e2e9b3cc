// Before the X headers, whose macros clash with its names.
#include <gtest/gtest.h>

// The X headers come in for the framework's Xlib function table alone.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "DesktopWindow.h"
#include "UiTest.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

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

void DesktopWindow::keyFromSystem (int keyCode)
{
#if JUCE_LINUX || JUCE_BSD
    // The framework's key codes are X key symbols with the high byte cut off (and a flag for the
    // extended keys); the control keys and those live in the 0xff00 page.
    const bool control = (keyCode & ~0xff) != 0 || keyCode < 0x20 || keyCode == 0x7f;
    const unsigned long symbol = control ? 0xff00ul | static_cast<unsigned long> (keyCode & 0xff) : static_cast<unsigned long> (keyCode);
    auto* x = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (windowPeer->getNativeHandle()));
    for (const int type : { 2, 3 }) // KeyPress, KeyRelease
    {
        XEvent event {};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = x->xRootWindow (display, x->xDefaultScreen (display));
        event.xkey.time = CurrentTime;
        event.xkey.x = event.xkey.y = 1;
        event.xkey.same_screen = True;
        event.xkey.keycode = x->xKeysymToKeycode (display, static_cast<KeySym> (symbol));
        x->xSendEvent (display, window, True, type == 2 ? KeyPressMask : KeyReleaseMask, &event);
    }
    // The framework reads X events only when its connection's socket turns readable, and then
    // only those Xlib has queued; any other Xlib call on the message thread (the open menu asks
    // where the pointer is every few milliseconds) can pull the events into Xlib's queue first,
    // where they wait for the next event to arrive. That is the framework's own race: here the
    // events are taken in and the framework's reader is run on them, as a readable socket would.
    x->xSync (display, False);
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (display));
    pumpFor (50);
#else
    key (keyCode);
#endif
}

bool DesktopWindow::menuIsOpen() const
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    return modal != nullptr && component.isParentOf (modal) && modal->getName() == "menu";
}

DesktopWindow::MenuEscape DesktopWindow::openMenuThenEscape (juce::Component& opener)
{
    // The framework closes a menu by itself when the program loses the focus, which another test
    // program's window on a shared display can take: a try during which that happened says nothing
    // about the key, and is made again.
    MenuEscape outcome;
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        outcome = {};
        click (opener);
        outcome.opened = pumpUntil ([this] { return menuIsOpen(); }, 2000);
        if (outcome.opened)
        {
            keyFromSystem (juce::KeyPress::escapeKey);
            outcome.closed = pumpUntil ([this] { return ! menuIsOpen(); }, 2000);
        }
        const bool keptTheFocus = juce::Process::isForegroundProcess();
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages();
        if (keptTheFocus)
            break;
    }
    return outcome;
}

void expectEscapeFromTheSystemToCloseTheMenu (juce::Component& window, juce::Component& opener)
{
    if (! hasDisplay())
        GTEST_SKIP() << "pressing a window needs a display";
    DesktopWindow desktop (window);
    const auto outcome = desktop.openMenuThenEscape (opener);
    EXPECT_TRUE (outcome.opened) << "the menu never opened";
    EXPECT_TRUE (outcome.closed) << "Escape left the menu open";
}
} // namespace uitest
