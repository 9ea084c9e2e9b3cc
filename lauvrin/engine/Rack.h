#pragma once

#include "lauvrin/engine/Patch.h"

namespace juce
{
class Random;
}

// The rack the user sees and edits, the roll settings, the colour palette and the uid counter:
// plain values, copied whole, never shared by reference across threads.
namespace lauvrin
{
struct RackSlot
{
    int type = 6;          // effect type 0..15
    int variant = 0;       // 0 .. the type's variant count − 1
    float value[4] {};     // normalised 0..1
    bool locked = false;   // rolls keep the whole slot
    bool lock[4] {};       // rolls and mutations keep value k
    int uid = 0;           // identity across edits, undo and mutations; 0 = none
    int colour = -1;       // palette index 0..15, −1 = none yet
    bool mute = false;
    bool solo = false;
};

struct Rack
{
    static constexpr int kMaxSlots = 6;

    int numSlots = 0; // a valid rack has 3 to 6
    RackSlot slots[kMaxSlots];
    float heat = 0.0f;
    int rollNumber = 0;
    int seed = 0;

    // The audio copy: types, variants and values of the slots in use; while any slot is soloed
    // exactly the soloed slots are heard, otherwise the muted ones are silent.
    mqe::Patch toPatch() const noexcept;
};

// The roll settings.
struct Settings
{
    bool keepLockedFx = true;
    bool keepLockedValues = true;
    bool keepOrder = false;
    int heatMode = 0;    // 0 automatic, 1 heat 0, 2 heat 0.5, 3 heat 1
    float glide = 1.5f;  // seconds
    float tail = 4.0f;   // seconds
};

// The hues of the sixteen slot colours and the order in which effect types take them; drawn once
// per processor, so each instance colours its effects differently.
struct Palette
{
    float hue[16];      // degrees: 22.5 × i + an offset in 0..22.5
    int preferred[16];  // the colour type t takes first (a permutation)
    int order[16];      // the order in which other colours are tried (a permutation)

    Palette() noexcept; // no offset, identity permutations
    explicit Palette(juce::Random& random);
};

struct UidSource
{
    int counter = 1;

    // Never 0: a counter at 0 first becomes 1.
    int next() noexcept;
};

// Repairs a rack in place: counts and types clamped, non-finite heat and values repaired, at most
// two slots of a type (a third and later ones are dropped and the rest move up), default slots
// beyond the count. Does not enforce a minimum count: callers refuse racks of fewer than 3.
void sanitise(Rack& rack) noexcept;

// Gives every slot in use a distinct colour, keeping the colours slots already hold where they do
// not clash: a new or clashing slot takes its type's preferred colour or the first free one.
void assignColours(Rack& rack, const Palette& palette) noexcept;
} // namespace lauvrin
