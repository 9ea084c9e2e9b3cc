#pragma once

#include <juce_core/juce_core.h>

// The tape oscillator shapes in index order: "Sine", "Triangle", "Random". The shape parameters
// take their choices from this list and the shape selector labels its segments with it.
const juce::StringArray& shapeNames();
