/*
 * Generates and varies racks at random. rollRack first proposes fresh effects within a cost
 * budget, orders them and draws their values; it then collects the slots that locks preserve and
 * lets SlotSource fill the remaining places. mutateRack nudges an existing rack in place instead.
 * Every draw comes from the caller's generator, so adding, removing or reordering a draw changes
 * all results that follow for a given generator state.
 */
#include "lauvrin/engine/Rolls.h"

#include "lauvrin/engine/FxInfo.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace lauvrin
{
namespace
{
struct Fresh
{
    int type = 0;
    int variant = 0;
    float value[4] {};
};

// A value around the middle whose spread grows with the heat.
float spreadValue(float r, float heat) noexcept { return std::clamp(0.5f + (r - 0.5f) * (1.0f + 0.9f * heat), 0.0f, 1.0f); }

// std::nearbyint follows the current rounding mode, which by default sends halves to the even
// neighbour: 0.5 gives 0 and 1.5 gives 2.
int roundHalfEven(float x) noexcept { return static_cast<int>(std::nearbyint(x)); }

// Stable insertion sort of items[0..count) by keys, ascending; equal keys keep their order.
template <typename Item>
void sortByKeys(Item* items, float* keys, int count) noexcept
{
    // The strict comparison stops an item behind an equal key, which keeps the sort stable. Keys
    // move along with their items, so both arrays are rearranged.
    for (int i = 1; i < count; ++i)
        for (int k = i; k > 0 && keys[k] < keys[k - 1]; --k)
        {
            std::swap(keys[k], keys[k - 1]);
            std::swap(items[k], items[k - 1]);
        }
}

// Hands out slots for every position no kept slot fills: the fresh effects in order, skipping
// types that stand twice already, then random types.
class SlotSource
{
public:
    // The counts and the uid source belong to the caller and are changed by next(), so they have
    // to outlive this object. The counts must already include the kept slots.
    SlotSource(const Fresh* entries, int entryCount, int* counts, juce::Random& generator, float h, UidSource& source)
        : fresh(entries), freshCount(entryCount), typeCount(counts), random(generator), heat(h), uids(source)
    {
    }

    // Each call uses up one uid and at most one usable fresh entry; entries skipped for a full
    // type are not tried again. The new slot is unlocked and has no colour yet.
    RackSlot next()
    {
        RackSlot slot;
        slot.uid = uids.next();
        while (cursor < freshCount)
        {
            const Fresh& entry = fresh[cursor++];
            if (typeCount[entry.type] <= 1)
            {
                slot.type = entry.type;
                slot.variant = entry.variant;
                std::copy(std::begin(entry.value), std::end(entry.value), slot.value);
                ++typeCount[slot.type];
                return slot;
            }
        }
        int type = random.nextInt(mqe::kNumTypes);
        // Steps to the next type, wrapping at the end, until one has room. This ends because a
        // rack has at most six slots, far too few to put two of every type in use.
        while (typeCount[type] >= 2)
            type = (type + 1) % mqe::kNumTypes;
        slot.type = type;
        slot.variant = random.nextInt(mqe::fxInfo(type).variants);
        for (float& v : slot.value)
            v = spreadValue(random.nextFloat(), heat);
        ++typeCount[type];
        return slot;
    }

private:
    const Fresh* fresh;
    int freshCount;
    int* typeCount;
    juce::Random& random;
    float heat;
    UidSource& uids;
    int cursor = 0;
};
} // namespace

Rack rollRack(const Rack& current, juce::Random& random, float h, const Settings& settings, UidSource& uids)
{
    const int seed = random.nextInt();

    // How many fresh effects, and the budget their costs may spend (one roll in twenty is free).
    const int hot = h > 0.5f ? 1 : 0;
    // Heat 0 gives 3 or 4 effects, heat 0.5 gives 3 to 5 and heat 1 gives 4 to 6. With heat in
    // 0..1 this never exceeds the six places in the arrays below.
    const int wanted = 3 + random.nextInt(roundHalfEven(2.0f * h) - hot + 2) + hot;
    // The ordinary budget runs from 4 at heat 0 to 12 at heat 1. The threshold is a twentieth of
    // the 32-bit range.
    int budget = static_cast<juce::uint32>(random.nextInt()) < 214748365u ? 99 : roundHalfEven(8.0f * h) + 4;

    int candidates[mqe::kNumTypes];
    for (int t = 0; t < mqe::kNumTypes; ++t)
        candidates[t] = t;
    // Shuffles the types, so that the loop below proposes each one once in random order.
    for (int t = mqe::kNumTypes - 1; t >= 1; --t)
        std::swap(candidates[t], candidates[random.nextInt(t + 1)]);

    int chosen[6] {};
    int count = 0;
    int typeCount[mqe::kNumTypes] {};
    // Each of the first three effects keeps one unit of budget in reserve.
    const auto tryAdd = [&](int type) {
        // The reserve is 2 for the first effect, 1 for the second and 0 from the third on. With a
        // budget of 4 the first may cost at most 2; if it does, the second may cost at most 1,
        // which leaves 1 for the third.
        if (typeCount[type] <= 1 && budget >= mqe::fxInfo(type).cost + std::max(0, 2 - count))
        {
            chosen[count++] = type;
            ++typeCount[type];
            budget -= mqe::fxInfo(type).cost;
        }
    };
    for (int j = 0; j < mqe::kNumTypes && count < wanted; ++j)
    {
        // The chance of a repeat rises from 8 % at heat 0 to 33 % at heat 1. The budget and the
        // limit of two per type still apply, so the attempt may add nothing.
        if (count > 0 && 0.25f * h + 0.08f > random.nextFloat())
            tryAdd(chosen[random.nextInt(count)]); // a second copy of a type already proposed
        if (count < wanted)
            tryAdd(candidates[j]);
    }

    // Low order weights first (distortions early, reverbs last), loosened by a random amount.
    if (count > 0)
    {
        float keys[6];
        // The random part stays below 0.3, so two effects whose order weights differ by more than
        // that cannot change places in the sort.
        for (int k = 0; k < count; ++k)
            keys[k] = random.nextFloat() * 0.3f + mqe::fxInfo(chosen[k]).order;
        sortByKeys(chosen, keys, count);
    }
    if (0.4f * h + 0.12f > random.nextFloat() && count > 0)
    {
        const int a = random.nextInt(count);
        const int b = random.nextInt(count);
        std::swap(chosen[a], chosen[b]);
    }

    Fresh fresh[6];
    for (int k = 0; k < count; ++k)
    {
        fresh[k].type = chosen[k];
        fresh[k].variant = random.nextInt(mqe::fxInfo(chosen[k]).variants);
        for (float& v : fresh[k].value)
            v = spreadValue(random.nextFloat(), h);
    }

    Rack rack;
    rack.heat = h;
    rack.rollNumber = current.rollNumber + 1;
    rack.seed = seed;

    // Slots kept for their locks, remembered at their old positions.
    RackSlot kept[Rack::kMaxSlots];
    int keptAt[Rack::kMaxSlots];
    int keptCount = 0;
    // From here on the counts describe the rack being built, not the proposal. Kept slots enter
    // them first, so the fresh effects give way to them.
    std::fill(std::begin(typeCount), std::end(typeCount), 0);
    const int currentCount = std::clamp(current.numSlots, 0, Rack::kMaxSlots);
    for (int j = 0; j < currentCount; ++j)
    {
        const RackSlot& old = current.slots[j];
        const bool anyValueLocked = old.lock[0] || old.lock[1] || old.lock[2] || old.lock[3];
        // The copy carries uid, colour, mute and solo along, so a kept slot retains its identity.
        RackSlot slot = old;
        if (settings.keepLockedFx && old.locked)
        {
            // taken over whole
        }
        else if (settings.keepLockedValues && anyValueLocked)
        {
            // Value locks hold the type and the locked values only; the variant is drawn anew.
            slot.variant = random.nextInt(mqe::fxInfo(old.type).variants);
            for (int k = 0; k < 4; ++k)
            {
                const float r = random.nextFloat(); // drawn for locked values too
                if (! old.lock[k])
                    slot.value[k] = spreadValue(r, h);
            }
        }
        else
            continue;
        ++typeCount[mqe::clampType(slot.type)];
        kept[keptCount] = slot;
        keptAt[keptCount++] = j;
    }

    SlotSource source(fresh, count, typeCount, random, h, uids);
    if (settings.keepOrder && currentCount >= 3)
    {
        rack.numSlots = currentCount;
        // `keptAt` is ascending, so one cursor is enough to put each kept slot back in its place.
        // If slots 1 and 3 of five are kept, new ones go to 0, 2 and 4.
        for (int j = 0, k = 0; j < currentCount; ++j)
            rack.slots[j] = k < keptCount && keptAt[k] == j ? kept[k++] : source.next();
        return rack;
    }

    // The kept slots can outnumber the proposal: with three fresh effects and five kept slots the
    // rack gets five, all of them kept. Neither count exceeds six, so no kept slot is cut off.
    const int target = std::clamp(std::max(count, keptCount), 3, Rack::kMaxSlots);
    int filled = 0;
    for (; filled < keptCount && filled < target; ++filled)
        rack.slots[filled] = kept[filled];
    for (; filled < target; ++filled)
        rack.slots[filled] = source.next();
    float keys[Rack::kMaxSlots];
    for (int k = 0; k < target; ++k)
        keys[k] = random.nextFloat() * 0.3f + mqe::fxInfo(rack.slots[k].type).order;
    // Kept and new slots are sorted together, so without keepOrder a locked slot may change
    // position.
    sortByKeys(rack.slots, keys, target);
    if (0.4f * h + 0.12f > random.nextFloat())
    {
        const int a = random.nextInt(target);
        const int b = random.nextInt(target);
        std::swap(rack.slots[a], rack.slots[b]);
    }
    rack.numSlots = target;
    return rack;
}

bool mutateRack(Rack& rack, juce::Random& random, float amount, bool allowSwaps)
{
    const int count = std::clamp(rack.numSlots, 0, Rack::kMaxSlots);
    if (count == 0)
        return false;
    for (int i = 0; i < count; ++i)
    {
        RackSlot& slot = rack.slots[i];
        for (int m = 0; m < 4; ++m)
        {
            // Drawn for locked values too, so the locks do not shift the random sequence for the
            // values after them.
            const float r = random.nextFloat();
            if (! slot.locked && ! slot.lock[m])
                slot.value[m] = std::clamp(slot.value[m] + (2.0f * r - 1.0f) * amount, 0.0f, 1.0f);
        }
    }
    if (! (amount > 0.15f && count != 1 && allowSwaps))
        return false;
    // The chance of a swap grows with the amount: 0.3 at 0.65 and 0.51 at 1.
    if (! ((amount - 0.15f) * 0.6f > random.nextFloat()))
        return false;
    // The range stops at count − 2 so that k + 1 is still in use; this is why a single slot was
    // ruled out above.
    const int k = random.nextInt(count - 1);
    // Only whole-slot locks prevent the swap. Value locks do not, since they travel with their
    // slot.
    if (rack.slots[k].locked || rack.slots[k + 1].locked)
        return false;
    std::swap(rack.slots[k], rack.slots[k + 1]);
    return true;
}
} // namespace lauvrin
