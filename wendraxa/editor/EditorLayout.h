#pragma once

#include <juce_graphics/juce_graphics.h>

// The fixed places of the Wendraxa window, in component units; the same at both widths (the
// hood's children are hidden while it is closed).
namespace wnd::layout
{
constexpr int kHeight = 640;
constexpr int kFaceWidth = 520;  // hood closed
constexpr int kFullWidth = 1200; // hood open
constexpr int kHoodX = 520;
constexpr int kHoodTextX = 552;
constexpr int kHoodTextRight = 1168;

// A chip is 7 units per character of its text plus 14, growing leftwards from its right edge.
inline int chipWidth(const juce::String& text) { return 7 * text.length() + 14; }

inline const juce::Rectangle<int> spiral{0, 90, 520, 480};
inline const juce::Rectangle<int> levelRing{0, 70, 520, 520};
inline const juce::Rectangle<int> helpButton{1134, 30, 32, 32};
inline const juce::Rectangle<int> undoButton{752, 30, 32, 32};
inline const juce::Rectangle<int> redoButton{790, 30, 32, 32};
inline const juce::Rectangle<int> seedSlider{852, 33, 150, 26};
inline const juce::Rectangle<int> seedModeSwitch{1012, 33, 110, 26};
inline const juce::Rectangle<int> voicesSwitch{1078, 95, 90, 21};
inline const juce::Rectangle<int> presetBar{872, 598, 296, 28};
inline const juce::Rectangle<int> hoodButton{474, 30, 32, 32};
inline const juce::Rectangle<int> settingsButton{436, 30, 32, 32};
inline const juce::Rectangle<int> tipsChip{14, 33, 46, 26};
inline const juce::Rectangle<int> scaleSwitch{1032, 533, 136, 44};
inline const juce::Rectangle<int> patienceSlider{545, 479, 142, 48};
inline const juce::Rectangle<int> syncSwitch{552, 598, 132, 28};
inline const juce::Rectangle<int> faceCheekSlider{63, 565, 142, 48};
inline const juce::Rectangle<int> faceMixSlider{315, 565, 142, 48};
inline const juce::Rectangle<int> cheekSlider{705, 479, 142, 48};
inline const juce::Rectangle<int> memorySlider{865, 479, 142, 48};
inline const juce::Rectangle<int> fogSlider{1025, 479, 142, 48};
inline const juce::Rectangle<int> roomSlider{545, 533, 142, 48};
inline const juce::Rectangle<int> chatterSlider{705, 533, 142, 48};
inline const juce::Rectangle<int> mixSlider{865, 533, 142, 48};
inline const juce::Rectangle<int> freezeButton{712, 598, 70, 28};
inline const juce::Rectangle<int> forgetButton{790, 598, 70, 28};

// Transformation row k, k = 0..4.
inline juce::Rectangle<int> row(int k) { return {552, 120 + 50 * k, 616, 50}; }

// The chips, from their texts.
inline juce::Rectangle<int> limitChip() { return {506 - chipWidth("limit"), 612, chipWidth("limit"), 20}; }
inline juce::Rectangle<int> pauseChip()
{
    const int w = chipWidth("pause on stop");
    return {limitChip().getX() - 8 - w, 612, w, 20};
}
inline juce::Rectangle<int> haloChip() { return {683 - chipWidth("halo"), 536, chipWidth("halo"), 20}; }

// Bands of the hood the timer repaints on their own (clipped to the window).
constexpr int kStatusTop = 66, kStatusBottom = 92;
constexpr int kTranscriptTop = 372, kTranscriptBottom = 464;
} // namespace wnd::layout
