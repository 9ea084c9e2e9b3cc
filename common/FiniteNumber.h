#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// Every text-to-number boundary (presets, plug-in state, clipboard, typed text) goes through here:
// JUCE happily parses "nan" and "inf", and its range clamping lets NaN through.
namespace cskl
{
// The number in the text, or fallback when the text holds no number or a non-finite one.
double parseFiniteOr (const juce::String& text, double fallback);

template <typename T>
T finiteOr (T value, T fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// Clamps into [low, high]; a non-finite value becomes fallback (itself clamped).
double clampFinite (double value, double low, double high, double fallback) noexcept;
} // namespace cskl
