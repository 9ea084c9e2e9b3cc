#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The three looks of the Wendraxa window (0 Ink, 1 Glass, 2 Signal) and the accent colours that
// are the same in all of them. Painting code finds its look by walking up to the editor's
// `wndLook` property and reads every colour from the palette of that look.
namespace wnd::theme
{
struct Palette
{
    juce::Colour background; // the face of the window
    juce::Colour panel;      // the hood; menu background
    juce::Colour line;       // outlines, frames, dividers
    juce::Colour lineStrong; // the hood's dashed separator
    juce::Colour text;       // main text and strokes
    juce::Colour textDim;    // secondary text
    juce::Colour textFaint;  // faint text
    juce::Colour card;       // tip cards, slider and ring fills
    juce::Colour track;      // slider and ring tracks
};

// The palette of a look index; indices outside 0..2 read as the nearest look.
const Palette& palette(int look);

// The look found by the latest successful lookup (Ink until one succeeds), for the whole process.
int& currentLook();

// The name of the component property that carries the look index.
const juce::Identifier& lookProperty();

// The first `wndLook` on the component or one of its parents; it becomes currentLook(). Without
// one, currentLook() is returned unchanged.
int lookOf(const juce::Component& component);

// A colour with its alpha byte replaced: 0 at or below 0, 255 at or above 1, else 255 * alpha
// rounded to the nearest integer.
juce::Colour withAlpha(juce::Colour colour, double alpha);

namespace colour
{
inline const juce::Colour shuffle{0xffc08a2b};
inline const juce::Colour reverse{0xff3aa98c};
inline const juce::Colour pitch{0xffa8338a};
inline const juce::Colour stretch{0xff4a6fa8};
inline const juce::Colour shape{0xff7f9a2a};
inline const juce::Colour haloColour{0xff8f7fc6};
inline const juce::Colour hot{0xffa83428};
inline const juce::Colour pauseColour{0xff5d7f96};
} // namespace colour
} // namespace wnd::theme
