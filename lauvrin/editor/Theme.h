#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The window's three looks: 0 Ink (light paper, italic serif), 1 Glass (dark with gold, spaced
// capitals), 2 Signal (dark blue with cyan, monospaced capitals). Every part of the window reads
// them by the processor's look index, clamped to 0..2.
namespace lauvrin::theme
{
struct Theme
{
    // The window and the eye.
    juce::Colour background, eyeFill, eyeRim, eyeArc, eyeFlash, titleColour, hintColour, versionColour;
    juce::String title, hint;
    juce::Font titleFont { 14.0f }, hintFont { 14.0f }, versionFont { 14.0f };

    // The hood.
    juce::Colour panel, line, lineStrong, text, textDim, textFaint, accent, lockedRow, thumb, track, onAccent;
    juce::String hoodTitle;
    juce::Font hoodTitleFont { 14.0f }, nameFont { 14.0f }, captionFont { 14.0f }, controlFont { 14.0f },
        detailFont { 14.0f }, menuFont { 14.0f };

    bool upperCase = false;
    float saturation = 0.6f;
    float eyeLightness = 0.5f;
    float rowLightness = 0.45f;
};

// The three looks with their embedded typefaces, created once for all windows of the process
// (held through juce::SharedResourcePointer) and never changed afterwards.
class Themes
{
public:
    Themes();

    // The look for a look index; any value is clamped into 0..2 first.
    const Theme& operator[] (int look) const noexcept;

    static int clampLook (int look) noexcept;

    // How many typefaces the looks have loaded in this process so far.
    static int typefacesLoaded() noexcept;

private:
    std::array<Theme, 3> looks;
};
} // namespace lauvrin::theme
