/*
 * Holds the built-in racks as a constant table and finds them by position or name. An entry gives
 * a name, the number of slots in use and, for each slot, a type number, a variant and four values
 * from 0 to 1. factoryIndexOf turns a name into the position that factoryRack takes, so moving an
 * entry changes its index.
 */
#include "FactoryRacks.h"

namespace lauvrin::presets
{
// Type numbers: Drive 0, Crusher 1, Filter 2, Chorus 3, Tremolo 4, Delay 5, Reverb 6, Phaser 7,
// Ringmod 8, Pitch 9, Stutter 10, Tape 11, Comb 12, Wavefolder 13, Reverse 14, Shimmer 15.
const std::array<FactoryRack, 11> factory {{
    {"Pedalboard",
     4,
     {{0, 0, {0.35f, 0.55f, 0.2f, 0.3f}},
      {7, 1, {0.25f, 0.6f, 0.55f, 0.45f}},
      {5, 3, {0.35f, 0.5f, 0.45f, 0.3f}},
      {6, 0, {0.55f, 0.5f, 0.8f, 0.35f}}}},
    {"Glass Cathedral",
     4,
     {{2, 2, {0.3f, 0.2f, 0.1f, 0.15f}},
      {3, 0, {0.6f, 0.4f, 0.2f, 0.5f}},
      {15, 0, {0.75f, 0.55f, 0.65f, 0.4f}},
      {6, 0, {0.85f, 0.4f, 1.0f, 0.5f}}}},
    {"Rust Belt",
     4,
     {{1, 0, {0.5f, 0.35f, 0.6f, 0.5f}},
      {0, 0, {0.6f, 0.4f, 0.5f, 0.7f}},
      {11, 0, {0.6f, 0.4f, 0.5f, 0.3f}},
      {2, 0, {0.55f, 0.3f, 0.15f, 0.2f}}}},
    {"Underwater",
     4,
     {{2, 0, {0.25f, 0.55f, 0.12f, 0.6f}},
      {3, 0, {0.7f, 0.7f, 0.15f, 0.55f}},
      {11, 0, {0.8f, 0.2f, 0.2f, 0.2f}},
      {6, 0, {0.7f, 0.7f, 0.8f, 0.5f}}}},
    {"Broken Radio",
     4,
     {{8, 1, {0.35f, 0.4f, 0.5f, 0.3f}},
      {2, 1, {0.55f, 0.6f, 0.3f, 0.4f}},
      {1, 0, {0.45f, 0.55f, 0.5f, 0.5f}},
      {11, 0, {0.5f, 0.9f, 0.6f, 0.15f}}}},
    {"Ghost Ping-Pong",
     3,
     {{14, 1, {0.55f, 0.4f, 0.5f, 0.6f}},
      {5, 11, {0.5f, 0.4f, 0.6f, 0.5f}},
      {15, 1, {0.6f, 0.35f, 0.4f, 0.5f}}}},
    {"Octave Choir",
     4,
     {{9, 0, {0.6f, 0.5f, 0.15f, 0.6f}},
      {9, 1, {0.35f, 0.5f, 0.1f, 0.4f}},
      {3, 0, {0.7f, 0.5f, 0.3f, 0.5f}},
      {6, 0, {0.75f, 0.5f, 0.9f, 0.45f}}}},
    {"Stutter Machine",
     4,
     {{10, 1, {0.6f, 0.5f, 0.6f, 0.3f}},
      {2, 2, {0.35f, 0.5f, 0.4f, 0.5f}},
      {12, 0, {0.45f, 0.4f, 0.4f, 0.3f}},
      {5, 1, {0.3f, 0.6f, 0.35f, 0.5f}}}},
    {"Tremolo Sunset",
     4,
     {{4, 1, {0.4f, 0.6f, 0.3f, 0.6f}},
      {11, 0, {0.5f, 0.3f, 0.3f, 0.4f}},
      {5, 4, {0.3f, 0.4f, 0.35f, 0.5f}},
      {6, 0, {0.6f, 0.5f, 0.7f, 0.3f}}}},
    {"Carnage Kit",
     6,
     {{13, 0, {0.8f, 0.6f, 0.8f, 0.5f}},
      {1, 0, {0.2f, 0.8f, 0.9f, 0.5f}},
      {8, 1, {0.7f, 0.8f, 0.8f, 0.5f}},
      {12, 1, {0.6f, 0.9f, 0.7f, 0.8f}},
      {10, 0, {0.8f, 0.7f, 0.8f, 0.5f}},
      {15, 0, {0.9f, 0.8f, 0.7f, 0.3f}}}},
    {"Reverse Shimmer",
     4,
     {{0, 0, {0.0f, 0.52757883f, 1.0f, 0.49787456f}},
      {14, 2, {1.0f, 1.0f, 0.0f, 0.6136603f}},
      {5, 1, {1.0f, 0.84189343f, 0.03428754f, 1.0f}},
      {15, 0, {0.5f, 0.5f, 0.5f, 0.5f}}}},
}};

// The index has to lie in 0..10, because the array access does not check it. A caller that got it
// from factoryIndexOf must deal with -1 first.
Rack factoryRack(int index)
{
    const auto& entry = factory[static_cast<std::size_t>(index)];
    Rack rack;
    rack.numSlots = entry.numSlots;
    // Only the slots in use are copied: "Ghost Ping-Pong" fills slots 0 to 2, and the others stay
    // as Rack's own construction leaves them.
    for (int s = 0; s < entry.numSlots; ++s)
    {
        // In "Pedalboard" the third slot, {5, 3, ...}, becomes a Delay with variant 3.
        rack.slots[s].type = entry.slots[s].type;
        rack.slots[s].variant = entry.slots[s].variant;
        for (int k = 0; k < 4; ++k)
            rack.slots[s].value[k] = entry.slots[s].value[k];
    }
    // This comes after the copy so that it works on the filled rack, with its slot count, types,
    // variants and values all in place.
    sanitise(rack);
    return rack;
}

int factoryIndexOf(const juce::String& name)
{
    // An empty name counts as no factory rack and skips the search.
    if (name.isEmpty())
        return -1;
    // The comparison is exact, including upper and lower case: "Glass Cathedral" gives 1, while
    // "glass cathedral" gives -1. If two entries shared a name, the earlier one would be found, so
    // a new entry needs a name of its own to be reachable here.
    for (std::size_t i = 0; i < factory.size(); ++i)
        if (name == factory[i].name)
            return static_cast<int>(i);
    return -1;
}
} // namespace lauvrin::presets
