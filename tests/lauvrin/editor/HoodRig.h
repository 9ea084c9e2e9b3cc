#pragma once

// A window with its hood over a rack of chosen effects, and helpers to read what the hood shows.
#include "EditorRig.h"

#include "lauvrin/editor/HoodPanel.h"
#include "lauvrin/editor/Row.h"

#include <initializer_list>

namespace lvrtest
{
namespace fx
{
constexpr int drive = 0, crusher = 1, filter = 2, chorus = 3, tremolo = 4, delay = 5, reverb = 6, phaser = 7,
              ringmod = 8, pitch = 9, stutter = 10, tape = 11, comb = 12, wavefolder = 13, reverse = 14, shimmer = 15;
}

// A rack of the given types, each at variant 0 with values 0.2, 0.3, 0.4, 0.5; roll 7, seed 42.
inline lauvrin::Rack rackOf (std::initializer_list<int> types)
{
    lauvrin::Rack rack;
    for (const int type : types)
    {
        auto& slot = rack.slots[rack.numSlots++];
        slot.type = type;
        for (int p = 0; p < 4; ++p)
            slot.value[p] = 0.2f + 0.1f * static_cast<float> (p);
    }
    rack.rollNumber = 7;
    rack.seed = 42;
    return rack;
}

class HoodTest : public EditorTest
{
protected:
    lauvrin::ui::HoodPanel& hood() { return editor->hood; }
    lauvrin::ui::Row& row (int i) { return *hood().rows[static_cast<std::size_t> (i)]; }

    // Loads the rack as the sound and shows it.
    void use (const lauvrin::Rack& rack, const juce::String& name = "Test")
    {
        processor->loadRack (rack, name);
        hood().refresh();
    }

    // Presses and releases a component at a point of its own.
    static void click (juce::Component& c, juce::Point<float> at)
    {
        c.mouseDown (uitest::mouseAt (c, at));
        c.mouseUp (uitest::mouseAt (c, at));
    }
};
} // namespace lvrtest
