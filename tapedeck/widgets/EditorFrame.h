#pragma once

#include "tapedeck/widgets/ModeSwitch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>

// What the tape plug-ins' editor windows share around their pages: the header band with the
// product's title and tagline, the Easy/Pro page switch, the window scale and the menus that open
// inside the editor's surface. Message thread only.
namespace editorFrame
{
inline constexpr int headerHeight = 64;

// The editor's opaque body colour: the whole surface under the header and pages.
inline const juce::Colour body { 0xff3a352f };

// The surface's background: the body, the header band with its shadow line, the title in large
// spaced capitals and the tagline below it. `font` makes the product's fonts (height, bold).
void paintBackground (juce::Graphics& g, int width, int height, const juce::String& title, const juce::String& tagline,
                      juce::Font (*font) (float, bool));

// Shows the Easy or the Pro page and the switch to match.
void showPage (bool easy, juce::Component& easyPage, juce::Component& proPage, ModeSwitch& modeSwitch);

// The editor's size for the scale: when it has that size already, only lays it out again, so the
// surface's scale transform is renewed either way.
void fitToScale (juce::Component& editor, int surfaceWidth, int surfaceHeight, float scale);

// Pop-up menus open inside the surface (the preset menu, the help menu) are the framework's
// windows: they let go of the looks they draw with and close before the editor and its looks go.
// Every child of the surface that is not one of `own` is such a menu.
void closeMenus (juce::Component& surface, std::initializer_list<const juce::Component*> own);

// Shows the help menu for the scale at the button, inside the surface; the result reaches
// `onResult` only while `owner` (the editor) still exists.
void showHelpMenu (float scale, juce::Component& button, juce::Component& surface, juce::Component& owner,
                   std::function<void (int)> onResult);
} // namespace editorFrame
