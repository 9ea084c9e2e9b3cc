#pragma once

#include "pellonar/editor/Theme.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

class PellonarProcessor;

namespace pln::ui
{
// The spectra of the dry input and the wet output in 96 log-spaced bands from 20 Hz to 20 kHz,
// with a falling peak line, from the engine's analysis rings.
class SpectrumView : public juce::Component, public juce::Timer
{
public:
    static constexpr int kBands = 96;
    static constexpr int kSize = 4096;

    SpectrumView (const pln::theme::Riso& theme, PellonarProcessor& processor);
    ~SpectrumView() override;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // Reads the rings and updates the levels; allocates nothing.
    void tick();
    // The levels (dB) of 4096 samples in the 96 bands.
    void measure (const float* samples, float* levels);

    std::array<float, kBands> dry;
    std::array<float, kBands> wet;
    std::array<float, kBands> peak;

private:
    double ringRate() const;

    const pln::theme::Riso& theme;
    PellonarProcessor& processor;
    juce::dsp::FFT transform { 12 };
    std::vector<float> window;
    std::vector<float> buffer;
    std::vector<float> samples;
    bool firstTick = true;
};
} // namespace pln::ui
