#pragma once

#include "pellonar/editor/Theme.h"

class PellonarProcessor;

namespace pln::ui
{
// The needle dial of the shake heat, with its value as a number; red from 0.7.
class HeatMeter : public juce::Component, public juce::Timer
{
public:
    HeatMeter (const pln::theme::Riso& theme, PellonarProcessor& processor);
    ~HeatMeter() override;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // One tick of the dial; true when it repainted.
    bool update();
    // The number shown: two decimals.
    juce::String valueText() const;

    float needle = 0.0f;
    float shown = 0.0f;

private:
    const pln::theme::Riso& theme;
    PellonarProcessor& processor;
    float paintedNeedle = -1.0f;
    float paintedShown = -1.0f;
};
} // namespace pln::ui
