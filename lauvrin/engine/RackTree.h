#pragma once

#include "lauvrin/engine/Rack.h"

#include <juce_data_structures/juce_data_structures.h>

// The one tree form of a rack, carried by the plug-in state, preset files and the clipboard.
namespace lauvrin
{
// A "Rack" tree: heat, roll number and seed, and one "Slot" child per slot in chain order with
// type, variant, locks and values (mute and solo only when asked). Uids and colours are never written.
juce::ValueTree rackToTree(const Rack& rack, bool withMuteSolo);

// Reads a "Rack" tree into `rack`: missing properties take their defaults, at most six slots are
// read and the result is repaired. False, with `rack` untouched, for another tree type or a rack
// that keeps fewer than three slots.
bool rackFromTree(const juce::ValueTree& tree, Rack& rack);
} // namespace lauvrin
