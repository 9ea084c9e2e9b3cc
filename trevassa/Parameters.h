#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Trevassa's host parameters: the IDs, the deck family builder and the value
// texts the host and the editor show. The layout itself is
// TrevassaProcessor::createLayout().

// A tape deck's parameter ID: its letter ('l' or 'r'), an underscore and the control name.
juce::String deckParameterId (char letter, const char* suffix);

// The Easy page's trims in the order of bvx::EasyTrims.
inline constexpr const char* easyTrimIds[] = {
    "rate_trim", "depth_trim", "wow_trim", "flutter_trim", "r_delay_trim",
    "r_rate_trim", "r_depth_trim", "r_wow_trim", "r_flutter_trim"
};

// Value-to-text functions (the length argument is ignored).
juce::String percentText (float value, int maximumLength);
juce::String decibelText (float value, int maximumLength);
juce::String millisecondText (float value, int maximumLength);
juce::String frequencyText (float value, int maximumLength);
juce::String panAttr (float value, int maximumLength);
juce::String hzAttr (float value, int maximumLength);

// Float attributes carrying a unit label and the matching text function.
juce::AudioParameterFloatAttributes pctAttr();
juce::AudioParameterFloatAttributes dbAttr();
juce::AudioParameterFloatAttributes msAttr();
juce::AudioParameterFloatAttributes freqAttr();

// Appends one tape deck's group of 13 parameters.
void addTape (juce::AudioProcessorValueTreeState::ParameterLayout& layout, char letter,
              float delayDefault, float rateDefault, float panDefault);
