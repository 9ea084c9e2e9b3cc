#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace wnd
{

// The 41 host parameters in list order. The order is stored by the edit history and by MIDI
// learn (as list positions), so it never changes.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Choice names of the synced waiting time ("1/16" .. "2 bars").
const juce::StringArray& noteNames();

namespace presets
{
// The 31 sound parameters a preset carries, in the order presets write and apply them.
const juce::StringArray& carried();
} // namespace presets

} // namespace wnd
