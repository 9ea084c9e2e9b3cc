#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace slw
{
// A built-in sound: values of the five parameters presets carry, in parameter units 0..1.
// Presets never carry the volume, so changing presets keeps the output level.
struct FactoryPreset
{
    juce::String name;
    float rate, damp, depth, lpg, mix;
};

// The ten factory presets, which are also the host's programs. Row 0 is the parameter defaults.
const std::vector<FactoryPreset>& factoryPresets();
} // namespace slw
