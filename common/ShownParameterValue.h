#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace cskl
{
// The value a window shows for a parameter: the value the product plays. A host may leave NaN in a
// parameter, which the product plays as the last finite value (its default before any), and a
// switch keeps an infinite value as it was sent. A control, view or label given such a value
// spins (a slider never equals NaN, so every update posts the next) or converts it to a position;
// whatever a window reads of a parameter is read through here instead.

// Normalised, finite, within 0..1.
float shownValue (const juce::AudioProcessorParameter&) noexcept;

// In the parameter's own units.
float shownPlainValue (const juce::RangedAudioParameter&) noexcept;

// The tree's parameter with this ID in its own units; an unknown ID is a programming error
// (asserted) and reads 0.
float shownPlainValue (const juce::AudioProcessorValueTreeState&, const juce::String& parameterId) noexcept;
} // namespace cskl
