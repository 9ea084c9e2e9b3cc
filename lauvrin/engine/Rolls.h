#pragma once

#include "lauvrin/engine/Rack.h"

namespace juce
{
class Random;
}

// Rolls and mutations of a rack: pure functions of the rack, the settings and the generator.
namespace lauvrin
{
// A new random chain of three to six effects for heat h (0..1): hotter rolls pick more and wilder
// effects. Locked slots and locked values are kept as the settings say. Changes only the generator
// and the uid counter.
Rack rollRack(const Rack& current, juce::Random& random, float heat, const Settings& settings, UidSource& uids);

// Nudges every unlocked value by up to ±amount and, for amounts above 0.15, may swap two
// neighbouring unlocked slots (when allowed); true when it swapped.
bool mutateRack(Rack& rack, juce::Random& random, float amount, bool allowSwaps);
} // namespace lauvrin
