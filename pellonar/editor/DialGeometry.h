#pragma once

#include <juce_graphics/juce_graphics.h>

namespace pln::ui
{
// Angles of the editor's dials: 0 points straight up and angles grow clockwise.
inline constexpr float kScaleStart = -2.3561945f;
inline constexpr float kScaleSweep = 4.712389f;

inline juce::Point<float> onDial (juce::Point<float> centre, float angle, float radius)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}
} // namespace pln::ui
