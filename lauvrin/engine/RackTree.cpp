/*
 * Converts a rack to a ValueTree and back. Writing copies the fields as they are; reading treats
 * the tree as outside data, fills a local rack property by property, and copies it to the caller's
 * only after sanitise has repaired it and enough slots remain. Both directions share the
 * identifiers below, so a property renamed here is no longer found in trees saved earlier and
 * falls back to its default.
 */
#include "lauvrin/engine/RackTree.h"

#include "common/FiniteNumber.h"

namespace lauvrin
{
namespace
{
const juce::Identifier rackType { "Rack" }, slotType { "Slot" };
const juce::Identifier numSlotsId { "numSlots" }, heatId { "heat" }, rollNumberId { "rollNumber" }, seedId { "seed" };
const juce::Identifier typeId { "type" }, variantId { "variant" }, lockedId { "locked" }, muteId { "mute" }, soloId { "solo" };

juce::Identifier valueId(int k) { return "u" + juce::String(k); }
juce::Identifier lockId(int k) { return "lock" + juce::String(k); }

// A number from outside: text that is not a finite number gives the default.
double numberOr(const juce::ValueTree& tree, const juce::Identifier& id, double fallback)
{
    // The value is parsed from its text, so numeric and string properties are read the same way.
    return tree.hasProperty(id) ? cskl::parseFiniteOr(tree[id].toString(), fallback) : fallback;
}

int integerOr(const juce::ValueTree& tree, const juce::Identifier& id, int fallback)
{
    const double value = numberOr(tree, id, fallback);
    // Limited before the cast, because converting a double outside the int range is undefined: 3e9
    // becomes 2147483647. The cast drops any fraction, so 2.9 gives 2.
    return static_cast<int>(juce::jlimit(-2147483648.0, 2147483647.0, value));
}

bool flagOr(const juce::ValueTree& tree, const juce::Identifier& id, bool fallback)
{
    return tree.hasProperty(id) ? static_cast<bool>(tree[id]) : fallback;
}
} // namespace

juce::ValueTree rackToTree(const Rack& rack, bool withMuteSolo)
{
    juce::ValueTree tree(rackType);
    tree.setProperty(numSlotsId, rack.numSlots, nullptr);
    tree.setProperty(heatId, static_cast<double>(rack.heat), nullptr);
    tree.setProperty(rollNumberId, rack.rollNumber, nullptr);
    tree.setProperty(seedId, rack.seed, nullptr);
    for (int i = 0; i < juce::jlimit(0, Rack::kMaxSlots, rack.numSlots); ++i)
    {
        const RackSlot& slot = rack.slots[i];
        juce::ValueTree child(slotType);
        child.setProperty(typeId, slot.type, nullptr);
        child.setProperty(variantId, slot.variant, nullptr);
        child.setProperty(lockedId, slot.locked, nullptr);
        if (withMuteSolo)
        {
            child.setProperty(muteId, slot.mute, nullptr);
            child.setProperty(soloId, slot.solo, nullptr);
        }
        for (int k = 0; k < 4; ++k)
        {
            child.setProperty(valueId(k), static_cast<double>(slot.value[k]), nullptr);
            child.setProperty(lockId(k), slot.lock[k], nullptr);
        }
        tree.appendChild(child, nullptr);
    }
    return tree;
}

bool rackFromTree(const juce::ValueTree& tree, Rack& rack)
{
    if (! tree.hasType(rackType))
        return false;
    // A separate rack, so that an early return leaves the caller's one as it was.
    Rack read;
    read.heat = static_cast<float>(numberOr(tree, heatId, 0.0));
    read.rollNumber = integerOr(tree, rollNumberId, 0);
    read.seed = integerOr(tree, seedId, 0);
    for (const auto& child : tree)
    {
        // The count comes from the "Slot" children found, not from the numSlots property, and
        // stops before the fixed array would overflow.
        if (read.numSlots >= Rack::kMaxSlots)
            break;
        if (! child.hasType(slotType))
            continue;
        RackSlot& slot = read.slots[read.numSlots++];
        slot.type = integerOr(child, typeId, 6);
        slot.variant = integerOr(child, variantId, 0);
        slot.locked = flagOr(child, lockedId, false);
        slot.mute = flagOr(child, muteId, false);
        slot.solo = flagOr(child, soloId, false);
        for (int k = 0; k < 4; ++k)
        {
            slot.value[k] = static_cast<float>(numberOr(child, valueId(k), 0.5));
            slot.lock[k] = flagOr(child, lockId(k), false);
        }
    }
    // Has to come before the count check, since it can drop slots: three slots of one type shrink
    // to two and the tree is refused, while a fourth slot of another type would make it three.
    sanitise(read);
    if (read.numSlots < 3)
        return false;
    rack = read;
    return true;
}
} // namespace lauvrin
