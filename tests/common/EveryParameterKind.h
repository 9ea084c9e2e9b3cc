#pragma once

// A parameter of each product kind in one layout, for the tests of what a host's broken values do
// to them.
#include "common/FiniteTextParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>

namespace cskl::test
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// "gain" -60..12 dB (-6), "shape" of four (Triangle), "voices" 1..8 (2) and "hold" (off).
inline juce::AudioProcessorValueTreeState::ParameterLayout everyParameterKind()
{
    juce::AudioProcessorValueTreeState::ParameterLayout parameters;
    parameters.add (std::make_unique<FloatParameter> (juce::ParameterID { "gain", 1 }, "Gain",
                                                      juce::NormalisableRange<float> (-60.0f, 12.0f), -6.0f));
    parameters.add (std::make_unique<ChoiceParameter> (juce::ParameterID { "shape", 1 }, "Shape",
                                                       juce::StringArray { "Sine", "Triangle", "Square", "Random" }, 1));
    parameters.add (std::make_unique<IntParameter> (juce::ParameterID { "voices", 1 }, "Voices", 1, 8, 2));
    parameters.add (std::make_unique<BoolParameter> (juce::ParameterID { "hold", 1 }, "Hold", false));
    return parameters;
}
} // namespace cskl::test
