#pragma once

#include "pellonar/editor/Theme.h"

#include <array>
#include <cstdint>

class PellonarProcessor;

namespace pln::ui
{
// A round stereo scope, mid up and side across: each tick draws only the new ring samples into an
// image that fades, with a zoom that follows the level.
class ScopeView : public juce::Component, public juce::Timer
{
public:
    ScopeView (const pln::theme::Riso& theme, PellonarProcessor& processor);
    ~ScopeView() override;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    void tick();

    float zoom = 0.0f;
    const juce::Image& trace() const { return image; }

    // Draws every other sample pair of left/right into `into` as mid up and side across, around
    // `centre`, `scale` pixels to full scale.
    static void drawTrace (juce::Image& into, const float* left, const float* right, int n, float centre, float scale);

private:
    const pln::theme::Riso& theme;
    PellonarProcessor& processor;
    juce::Image image;
    std::uint32_t readPosition = 0;
    std::array<float, 2048> left {};
    std::array<float, 2048> right {};
};

// The correlation of output left and right over the newest 4096 ring values, as a bar and a number.
class CorrelationView : public juce::Component, public juce::Timer
{
public:
    CorrelationView (const pln::theme::Riso& theme, PellonarProcessor& processor);
    ~CorrelationView() override;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // "+1.00", "−1.00", "+0.00": the shown correlation as text.
    juce::String valueText() const;

    float value = 0.0f;

private:
    const pln::theme::Riso& theme;
    PellonarProcessor& processor;
    bool firstTick = true;
    std::array<float, 4096> left {};
    std::array<float, 4096> right {};
};
} // namespace pln::ui
