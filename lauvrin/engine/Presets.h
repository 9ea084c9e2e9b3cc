#pragma once

#include "lauvrin/engine/Rack.h"

#include <juce_data_structures/juce_data_structures.h>

// User preset files and clipboard text: a rack tree wrapped in a small root.
namespace lauvrin::presets
{
// A tree of type `rootType` with `version` "1.1" and the rack (without mute and solo) as its child.
juce::ValueTree wrap(const juce::String& rootType, const Rack& rack);

// Reads the first "Rack" child of a tree of type `rootType` into `rack`; false, with `rack`
// untouched, for an invalid tree, another type, no "Rack" child or a rack of fewer than three.
bool unwrap(const juce::ValueTree& tree, const juce::String& rootType, Rack& rack);

// The user preset folder (not created here). The first call in a process first moves the presets
// of the older folder into it, once, also when several threads call at the same time.
juce::File userFolder();

// The ".lauvrin" files directly inside the user folder, in natural order of their names
// (case-insensitive, runs of digits by value); links and other kinds of entry are left out.
juce::Array<juce::File> userPresets();

// Moves every ".lauvrin" file of `older` into `newer` unless a file of that name is there already,
// then removes `older` when it is left empty, and its two parent folders when they are empty.
void moveOlderPresets(const juce::File& older, const juce::File& newer);

// The older folder: the user's music folder + "Caskerel/Marquene Lauvrin/Presets".
juce::File olderFolder();
} // namespace lauvrin::presets
