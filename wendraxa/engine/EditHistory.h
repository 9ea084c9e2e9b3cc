#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace wnd
{

// Whether a parameter takes part in the edit history: every ranged parameter except the two
// momentary switches "freeze" and "forget". Snapshots, undo and redo all use this one rule, so a
// position inside a snapshot always names the same parameter.
bool undoable(const juce::AudioProcessorParameter* parameter);

} // namespace wnd
