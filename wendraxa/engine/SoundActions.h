#pragma once

#include "PluginProcessor.h"
#include "UserPresets.h"

// What the preset bar does with a sound, each a whole gesture: it opens an edit (unless one is
// open), loads, and closes the edit, so every load is at most one undo step. Each holds a turn of
// the processor's loads (message thread) from before it reads the sound until the sound and its
// name are in, so a host's load never lands halfway through it, nor it halfway through one.
namespace wnd::presets
{

// Factory sound `index` as a host program, then a program-changed notice to the host.
void chooseFactory(WendraxaProcessor& processor, int index);

// A user preset file; when it is accepted the sound takes the file's name and the host is told
// the program changed (the program index stays). False, with nothing changed, when refused.
bool loadUserPreset(WendraxaProcessor& processor, const juce::File& file);

// Puts the current sound on the clipboard as preset text.
void copySound(WendraxaProcessor& processor);

// Loads the clipboard's text; an accepted sound is named "pasted sound", without a notice.
bool pasteSound(WendraxaProcessor& processor);

// Saves the current sound as a user preset (in the preset folder unless another is given) and
// names the sound after the file.
juce::File saveUserPreset(WendraxaProcessor& processor, const juce::String& name,
                          const juce::File& directory = folder());

// Saves the current sound into exactly this file and names the sound after it; false when
// nothing was written (the name stays).
bool saveUserPresetAs(WendraxaProcessor& processor, const juce::File& file);

} // namespace wnd::presets
