#pragma once

#include "sollweir/Theme.h"
#include "sollweir/engine/Engine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The round display of the Sollweir window: the last four seconds of the tide as a blue line over
// halftone water, the tide's target as a dashed ink staircase ending in a dot, and a pink halftone
// glow around the present point that swells as the low-pass gate opens. Reads the engine's frames
// on the message thread at 30 Hz and paints from its own copy of them.
class TideView final : public juce::Component, private juce::Timer
{
public:
    static constexpr int historySize = 400;

    TideView (const slw::theme::Riso& theme, slw::Engine* engine);
    ~TideView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Takes frames as the timer does and eases the glow; true when the view asked for a repaint.
    bool takeFrames (const slw::Engine::Frame* frames, int count);

    int framesReceived() const noexcept { return count; }
    float getEasedGate() const noexcept { return easedGate; }

private:
    void timerCallback() override;

    const slw::Engine::Frame& frameOfAge (int age) const noexcept;

    const slw::theme::Riso& theme;
    slw::Engine* engine;
    std::array<slw::Engine::Frame, historySize> history {};
    int newest = 0;
    int count = 0;
    float easedGate = 0.0f;
    juce::Rectangle<float> area;
};
