#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace slw::params
{
constexpr int count = 6;

// In parameter order, which is also the order of the raw value handles and the preset files.
inline constexpr std::array<const char*, count> ids { "rate", "damp", "depth", "lpg", "mix", "volume" };
inline constexpr std::array<const char*, count> names { "Rate", "Damp", "Depth", "LPG", "Mix", "Volume" };
inline constexpr std::array<float, count> defaults { 0.22f, 0.18f, 1.0f, 0.5f, 1.0f, 0.5f };

// The default of a parameter ID, 0 for an unknown one.
float defaultOf (const juce::String& id) noexcept;

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace slw::params
