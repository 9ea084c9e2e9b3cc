#pragma once

#include "lauvrin/engine/Rack.h"

#include <juce_core/juce_core.h>

#include <array>

// The eleven racks that ship with the plug-in; the host offers them as its program list.
namespace lauvrin::presets
{
struct FactorySlot
{
    int type;
    int variant;
    float value[4]; // normalised, in parameter order
};

struct FactoryRack
{
    const char* name;
    int numSlots; // 3 to 6
    FactorySlot slots[Rack::kMaxSlots];
};

extern const std::array<FactoryRack, 11> factory;

// Factory rack `index` as a repaired rack: the entry's slots, everything else as in a default
// rack (no locks, mute and solo off, heat, roll number and seed 0). `index` must be in 0..10.
Rack factoryRack(int index);

// The first factory entry called `name`, or −1 (also for the empty name).
int factoryIndexOf(const juce::String& name);
} // namespace lauvrin::presets
