#pragma once

#include "wendraxa/editor/Palette.h"
#include "wendraxa/engine/dsp/Plan.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

// Where the memory spiral puts things: age 0 (the newest frame) straight above the centre at
// radius 196, winding counter-clockwise inward, T turns down to radius 44 at age 1 (the oldest).
namespace wnd::ui::spiral
{
constexpr float kRim = 222.0f;
constexpr float kOuter = 196.0f;
constexpr float kSpan = 152.0f; // from radius 196 at age 0 to 44 at age 1

// One turn per 10 s of memory.
inline double turns(double memorySeconds) { return memorySeconds / 10.0; }

// The largest half-length of a tick: about a third of the distance between two turns.
inline double bandWidth(double turnCount) { return std::min(20.0, 0.36 * 152.0 / turnCount); }

// How many straight pieces the faint guide spiral is drawn with.
inline int guideSegments(double turnCount) { return std::max(200, static_cast<int>(turnCount * 240.0)); }

// The point at an age, moved outward by offset units.
inline juce::Point<float> point(juce::Point<float> centre, double turnCount, double age, double offset)
{
    const double r = kOuter - kSpan * age + offset;
    const double theta = -juce::MathConstants<double>::twoPi * turnCount * age - juce::MathConstants<double>::halfPi;
    return {centre.x + static_cast<float>(r * std::cos(theta)), centre.y + static_cast<float>(r * std::sin(theta))};
}

// The colour of an answer segment: the transformation that shaped it, else the plain text colour.
inline juce::Colour segmentColour(const dsp::Segment& segment, juce::Colour text)
{
    if (segment.semitones != 0.0f)
        return theme::colour::pitch;
    if (segment.rate != 1.0f)
        return theme::colour::stretch;
    if (segment.filter != 0 || segment.swell)
        return theme::colour::shape;
    if (segment.reversed)
        return theme::colour::reverse;
    if (segment.displaced)
        return theme::colour::shuffle;
    return text;
}
} // namespace wnd::ui::spiral
