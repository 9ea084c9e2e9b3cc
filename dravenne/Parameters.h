#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace ids
{
// The ten parameters that make up a sound, in the order every sound array, the state's
// "presetSound", the factory table and the preset files use. The output level is never part of it.
inline constexpr std::array<const char*, 10> sound { "tone",   "drive",  "comp",     "chorus",   "double",
                                                     "slap",   "space",  "comp_mix", "echo_mix", "space_mix" };
inline constexpr const char* output = "output";
} // namespace ids

namespace dvn
{
// A sound in real units, in the order of ids::sound.
using Sound = std::array<float, 10>;

// The value each sound parameter starts at: 0 for the seven stages, 100 for the three mixes.
float soundDefault (size_t index) noexcept;

// The value texts of the parameters, as the host and the generic editor show and read them.
juce::String toneText (float value, int maximumLength);
juce::String stageText (float value, int maximumLength);
juce::String mixText (float value, int maximumLength);
juce::String outputText (float value, int maximumLength);
float stageValueFromText (const juce::String& text);
float numberFromText (const juce::String& text, float defaultValue);
} // namespace dvn
