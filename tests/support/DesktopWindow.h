#pragma once

// A component put on the desktop as a window of its own, and the system's mouse and key events sent
// to it through its peer, the way the platform layer delivers them: for tests of what a press does
// that only the framework's own event path shows (a combo box's menu, modal menus).
#include <juce_gui_basics/juce_gui_basics.h>

namespace uitest
{
class DesktopWindow
{
public:
    // Puts the component on the desktop (no title bar) and shows it; removes it again when this
    // goes. Needs a display (hasDisplay()).
    explicit DesktopWindow (juce::Component& component);
    ~DesktopWindow();

    juce::ComponentPeer& peer() const { return *windowPeer; }

    // A left press and release at a point in the component, each well after the one before (in
    // any window), so that no two count as a double click.
    void click (juce::Point<float> position);
    // A left press and release at the centre of a component inside the window.
    void click (juce::Component& target);
    // A key pressed on the window.
    void key (int keyCode);
    // A key pressed and released as the system delivers it under a window manager: an X key event
    // sent to the program's window, which has the focus (a pop-up menu inside it never does), read
    // by the framework's own event loop. Escape, Return, Tab, Backspace, arrows or a Latin-1 character.
    void keyFromSystem (int keyCode);

    // A pop-up menu is up inside the window (the framework's menu window, modal in the component).
    bool menuIsOpen() const;

    // Presses `opener` (a preset box or button inside the window), waits for its menu, presses
    // Escape as the system delivers it and waits for the menu to go.
    struct MenuEscape
    {
        bool opened = false, closed = false;
    };
    MenuEscape openMenuThenEscape (juce::Component& opener);

private:
    juce::Component& component;
    juce::ComponentPeer* windowPeer = nullptr;
};

// Each product's Escape check: puts `window` on the desktop, presses `opener` (its preset box or
// button) and then Escape as the system delivers it under a window manager (to the program's
// window, which keeps the focus while the menu is up inside it), and expects the menu to open
// and then close. Skips the calling test when there is no display.
void expectEscapeFromTheSystemToCloseTheMenu (juce::Component& window, juce::Component& opener);
} // namespace uitest
