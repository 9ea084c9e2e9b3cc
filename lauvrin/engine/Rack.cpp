/*
 * Brings racks into a valid form and derives what other parts take from them. sanitise compacts
 * and limits a rack in place, assignColours hands out distinct palette indices, and toPatch copies
 * the slots in use for the audio side. toPatch limits only the slot count and copies types and
 * variants as they stand, so a rack from outside has to pass through sanitise first.
 */
#include "lauvrin/engine/Rack.h"

#include "lauvrin/engine/FxInfo.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace lauvrin
{
namespace
{
// A value from outside: not finite becomes the middle, the rest is limited to 0..1.
float repairValue(float v) noexcept { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.5f; }

// Fills the array with 0..15 and then only swaps entries, so the result is always a permutation.
void shuffle(int (&a)[16], juce::Random& random)
{
    for (int i = 0; i < 16; ++i)
        a[i] = i;
    for (int i = 15; i >= 1; --i)
        std::swap(a[i], a[random.nextInt(i + 1)]);
}
} // namespace

mqe::Patch Rack::toPatch() const noexcept
{
    mqe::Patch patch;
    const int count = std::clamp(numSlots, 0, kMaxSlots);
    patch.count = count;
    bool anySolo = false;
    for (int i = 0; i < count; ++i)
        anySolo = anySolo || slots[i].solo;
    for (int i = 0; i < count; ++i)
    {
        auto& out = patch.slots[i];
        out.type = slots[i].type;
        out.variant = slots[i].variant;
        std::copy(std::begin(slots[i].value), std::end(slots[i].value), out.value);
        // While any slot is soloed, mute is ignored: a slot that is both muted and soloed is
        // heard.
        out.silent = anySolo ? ! slots[i].solo : slots[i].mute;
    }
    return patch;
}

Palette::Palette() noexcept
{
    for (int i = 0; i < 16; ++i)
    {
        hue[i] = 22.5f * static_cast<float>(i);
        preferred[i] = order[i] = i;
    }
}

Palette::Palette(juce::Random& random)
{
    const float offset = random.nextFloat() * 22.5f;
    for (int i = 0; i < 16; ++i)
        hue[i] = 22.5f * static_cast<float>(i) + offset;
    shuffle(preferred, random);
    shuffle(order, random);
}

int UidSource::next() noexcept
{
    if (counter == 0)
        counter = 1;
    return counter++;
}

void sanitise(Rack& rack) noexcept
{
    rack.numSlots = std::clamp(rack.numSlots, 0, Rack::kMaxSlots);
    rack.heat = std::isfinite(rack.heat) ? std::clamp(rack.heat, 0.0f, 1.0f) : 0.0f;

    int perType[mqe::kNumTypes] {};
    int write = 0;
    for (int i = 0; i < rack.numSlots; ++i)
    {
        RackSlot slot = rack.slots[i];
        slot.type = mqe::clampType(slot.type);
        // The upper limit depends on the type, so the type has to be clamped first.
        slot.variant = std::clamp(slot.variant, 0, mqe::fxInfo(slot.type).variants - 1);
        for (float& v : slot.value)
            v = repairValue(v);
        if (perType[slot.type] == 2) // the audio side has two units of each type
            continue;
        ++perType[slot.type];
        // `write` never runs ahead of `i`, so moving a slot up overwrites only slots already read.
        // Types 3, 3, 3, 5 become 3, 3, 5.
        rack.slots[write++] = slot;
    }
    for (int i = write; i < Rack::kMaxSlots; ++i)
        rack.slots[i] = RackSlot {};
    rack.numSlots = write;
}

void assignColours(Rack& rack, const Palette& palette) noexcept
{
    bool taken[16] {};
    const int count = std::clamp(rack.numSlots, 0, Rack::kMaxSlots);
    // Held colours are claimed before new ones are given out, so a new slot cannot take the colour
    // of a later one. If two slots hold colour 4, the first keeps it.
    for (int i = 0; i < count; ++i)
    {
        int& colour = rack.slots[i].colour;
        if (colour < 0 || colour > 15 || taken[colour])
            colour = -1;
        else
            taken[colour] = true;
    }
    for (int i = 0; i < count; ++i)
    {
        RackSlot& slot = rack.slots[i];
        if (slot.colour >= 0)
            continue;
        int c = palette.preferred[mqe::clampType(slot.type)];
        // At most six slots share sixteen colours, so the search always finds a free one.
        if (taken[c])
            for (int k = 0; k < 16; ++k)
                if (! taken[palette.order[k]])
                {
                    c = palette.order[k];
                    break;
                }
        slot.colour = c;
        taken[c] = true;
    }
}
} // namespace lauvrin
