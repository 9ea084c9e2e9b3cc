#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Rolls a new, plausible double-tracking sound into the parameters: one delay character
// (classic double, phasing/flanging or long slap) with everything else derived from it by
// shaped draws of the generator. Works on the page that "mode" selects and never changes
// "mode"; every value is written as its own change gesture. The same seed gives the same sound.
// Message thread only.
void randomiseSound (juce::AudioProcessorValueTreeState& parameters, juce::Random& random);
