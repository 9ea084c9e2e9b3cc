#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Sets a parameter to a value in its real units as one complete change gesture, so the host
// records every value that a preset load or a roll writes as an edit of its own. The
// parameter's own range clamps the value and snaps it to the step.
inline void setInOwnGesture (juce::RangedAudioParameter& parameter, float realValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (realValue));
    parameter.endChangeGesture();
}
