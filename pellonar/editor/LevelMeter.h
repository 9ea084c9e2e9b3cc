#pragma once

#include "pellonar/editor/Theme.h"

class PellonarProcessor;

namespace pln::ui
{
// An invisible level source: takes a pair of the engine's raw peaks 30 times a second and turns
// them into dB levels that fall by at most 0.8 dB a tick. Runs for the editor's whole life.
class Meter : public juce::Timer
{
public:
    Meter (PellonarProcessor& processor, int firstPeak);
    ~Meter() override;

    void timerCallback() override;

    float level (int channel) const { return levels[channel & 1]; }

private:
    PellonarProcessor& processor;
    int firstPeak;
    float levels[2] { -60.0f, -60.0f };
};

// The "IN" or "OUT" bar meter: two bars in bone, amber and hot zones, held peaks that stay a
// second and then fall, the held peak's readout and a dB scale.
class LevelMeter : public juce::Component, public juce::Timer
{
public:
    LevelMeter (const pln::theme::Riso& theme, const Meter& meter, const juce::String& label);
    ~LevelMeter() override;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    float held (int channel) const { return holds[channel & 1]; }
    // The readout of the higher held level: an en dash near silence, else the value.
    juce::String readout() const;

private:
    float barY (float db) const;

    const pln::theme::Riso& theme;
    const Meter* meter;
    juce::String label;
    float holds[2] { -100.0f, -100.0f };
    float holdSeconds[2] { 0.0f, 0.0f };
};
} // namespace pln::ui
