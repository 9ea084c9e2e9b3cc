#pragma once

#include "wendraxa/engine/dsp/Plan.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// What the transcript says about one answer: a word chip per kind of change, coloured like the
// transformation rows, or "as played" when the answer changed nothing.
namespace wnd::ui
{
struct TranscriptChip
{
    juce::String text;
    juce::Colour colour;
};

// The chips of a plan in display order; never empty. Any plan is accepted: its segment and
// snippet counts are read as 0..16.
std::vector<TranscriptChip> describe(const dsp::Plan& plan);
} // namespace wnd::ui
