/*
 * Draws a new effect rack from a random generator, or nudges an existing one. A roll picks effect
 * types within a cost budget, sorts them roughly by weight and gives them variants and values;
 * then it merges them with whatever the locks keep from the current rack. The order and number of
 * draws are part of the result: one draw added, dropped or moved changes everything after it for
 * the same seed. That is why some draws are made even when their value goes unused.
 */
#pragma once

#include "lauvrin/engine/Rack.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// A roll and a mutation step by step, every draw of the generator in its place, with the effect
// table's order weights, costs and variant counts typed in here.
namespace lvplain
{
// Indexed by effect type, as are the two tables below; a low weight tends to put the effect early
// in the chain.
inline constexpr float kOrderWeight[16] = { 0.0f, 0.15f, 0.3f, 0.5f, 0.6f, 0.8f, 1.0f, 0.5f,
                                            0.35f, 0.4f, 0.7f, 0.55f, 0.25f, 0.05f, 0.8f, 0.95f };
inline constexpr int kCost[16] = { 2, 3, 1, 1, 1, 2, 1, 1, 3, 2, 2, 1, 2, 3, 2, 2 };
inline constexpr int kVariants[16] = { 1, 1, 3, 1, 2, 14, 1, 3, 2, 4, 4, 1, 2, 1, 3, 2 };

// Heat stretches the draw away from the middle: at heat 1, 0.6 becomes 0.69 and 0.9 is cut off at
// 1, while heat 0 leaves it as it is.
inline float spreadValue(float r, float heat) { return std::clamp(0.5f + (r - 0.5f) * (1.0f + 0.9f * heat), 0.0f, 1.0f); }

// A stable insertion sort of `items` by a key drawn for each in order.
template <typename Item, typename TypeOf>
void sortByDrawnKeys(std::vector<Item>& items, juce::Random& random, TypeOf typeOf)
{
    // All keys are drawn before any item moves. The random part stays below 0.3, so weights 0.15
    // and 0.5 never change places, while 0.5 and 0.6 can.
    std::vector<float> keys;
    for (const Item& item : items)
        keys.push_back(random.nextFloat() * 0.3f + kOrderWeight[typeOf(item)]);
    for (std::size_t i = 1; i < items.size(); ++i)
        for (std::size_t j = i; j > 0 && keys[j] < keys[j - 1]; --j)
        {
            std::swap(keys[j], keys[j - 1]);
            std::swap(items[j], items[j - 1]);
        }
}

inline lauvrin::Rack rollRack(const lauvrin::Rack& current, juce::Random& random, float h, const lauvrin::Settings& settings,
                              lauvrin::UidSource& uids)
{
    struct Fresh
    {
        int type = 0, variant = 0;
        float value[4] {};
    };
    const int seed = random.nextInt();
    const int hot = h > 0.5f ? 1 : 0;
    // With the next line this gives 3 or 4 effects at heat 0, 3 to 5 at 0.5 and 4 to 6 at 1, so
    // never more than the six slots.
    const int n = static_cast<int>(std::nearbyint(2.0f * h)) - hot + 2;
    const int N = 3 + random.nextInt(n) + hot;
    // The threshold is a twentieth of the 32-bit range, so one roll in twenty gets a budget that
    // hardly limits it; the others get 4 at heat 0 up to 12 at heat 1.
    int budget = static_cast<std::uint32_t>(random.nextInt()) < 214748365u ? 99 : static_cast<int>(std::nearbyint(8.0f * h)) + 4;
    int order[16];
    for (int t = 0; t < 16; ++t)
        order[t] = t;
    for (int i = 15; i >= 1; --i)
        std::swap(order[i], order[random.nextInt(i + 1)]);

    std::vector<int> chosen;
    int counts[16] {};
    const auto tryAdd = [&](int type) {
        const int i = static_cast<int>(chosen.size());
        // Allows a type twice at most and holds back one unit for each effect still needed to
        // reach three. With a budget of 4 and nothing chosen, a cost of 3 is refused, as it would
        // need 5, but 2 fits.
        if (counts[type] <= 1 && budget >= kCost[type] + std::max(0, 2 - i))
        {
            chosen.push_back(type);
            ++counts[type];
            budget -= kCost[type];
        }
    };
    for (int j = 0; j < 16 && static_cast<int>(chosen.size()) < N; ++j)
    {
        // Tries to repeat a chosen effect, with a chance from 8 % to 33 %. While nothing is chosen
        // the short circuit skips the draw, so the order of the two conditions matters.
        if (!chosen.empty() && 0.25f * h + 0.08f > random.nextFloat())
            tryAdd(chosen[static_cast<std::size_t>(random.nextInt(static_cast<int>(chosen.size())))]);
        // Checked again because the repeat may just have filled the last place.
        if (static_cast<int>(chosen.size()) < N)
            tryAdd(order[j]);
    }
    if (!chosen.empty())
        sortByDrawnKeys(chosen, random, [](int t) { return t; });
    // Here the draw comes first and is used up in any case. The chance runs from 12 % to 52 %, and
    // equal positions leave the order alone.
    if (0.4f * h + 0.12f > random.nextFloat() && !chosen.empty())
    {
        const int count = static_cast<int>(chosen.size());
        const int a = random.nextInt(count), b = random.nextInt(count);
        std::swap(chosen[static_cast<std::size_t>(a)], chosen[static_cast<std::size_t>(b)]);
    }
    std::vector<Fresh> fresh;
    for (const int type : chosen)
    {
        Fresh f;
        f.type = type;
        f.variant = random.nextInt(kVariants[type]);
        for (float& v : f.value)
            v = spreadValue(random.nextFloat(), h);
        fresh.push_back(f);
    }

    lauvrin::Rack out;
    out.heat = h;
    out.rollNumber = current.rollNumber + 1;
    out.seed = seed;
    // From here the counts stand for the slots of the new rack, beginning with the kept ones.
    std::fill(std::begin(counts), std::end(counts), 0);
    lauvrin::RackSlot kept[6];
    bool keptAt[6] {};
    std::vector<lauvrin::RackSlot> keptInOrder;
    for (int j = 0; j < current.numSlots; ++j)
    {
        const lauvrin::RackSlot& s = current.slots[j];
        const bool anyValueLocked = s.lock[0] || s.lock[1] || s.lock[2] || s.lock[3];
        if (settings.keepLockedFx && s.locked)
            kept[j] = s;
        else if (settings.keepLockedValues && anyValueLocked)
        {
            kept[j] = s;
            kept[j].variant = random.nextInt(kVariants[s.type]);
            for (int m = 0; m < 4; ++m)
            {
                // Drawn for locked values too, so which values are locked does not shift the later
                // draws.
                const float r = random.nextFloat();
                if (!s.lock[m])
                    kept[j].value[m] = spreadValue(r, h);
            }
        }
        else
            continue;
        keptAt[j] = true;
        keptInOrder.push_back(kept[j]);
        ++counts[s.type];
    }

    std::size_t cursor = 0;
    // Gives the next rolled effect whose type is not yet in the rack twice; the cursor lives
    // outside, so none is handed out again. Once the list runs out it draws a type and steps on,
    // from 15 back to 0, to one with room. With at most six slots there is always one.
    const auto fromSource = [&] {
        lauvrin::RackSlot s;
        s.uid = uids.next();
        bool found = false;
        while (cursor < fresh.size() && !found)
        {
            const Fresh& f = fresh[cursor++];
            if (counts[f.type] <= 1)
            {
                s.type = f.type;
                s.variant = f.variant;
                std::copy(f.value, f.value + 4, s.value);
                found = true;
            }
        }
        if (!found)
        {
            s.type = random.nextInt(16);
            while (counts[s.type] >= 2)
                s.type = (s.type + 1) % 16;
            s.variant = random.nextInt(kVariants[s.type]);
            for (float& v : s.value)
                v = spreadValue(random.nextFloat(), h);
        }
        ++counts[s.type];
        return s;
    };

    // Kept slots stay at their positions and the gaps are filled from the left, without sorting or
    // swapping. Racks of fewer than three slots take the free path below, which brings them up to
    // three.
    if (settings.keepOrder && current.numSlots >= 3)
    {
        out.numSlots = current.numSlots;
        for (int j = 0; j < current.numSlots; ++j)
            out.slots[j] = keptAt[j] ? kept[j] : fromSource();
        return out;
    }
    const int target = std::max(3, std::min(6, std::max(static_cast<int>(fresh.size()), static_cast<int>(keptInOrder.size()))));
    std::vector<lauvrin::RackSlot> slots = keptInOrder;
    while (static_cast<int>(slots.size()) < target)
        slots.push_back(fromSource());
    // Kept slots are sorted in with the new ones, so a lock preserves an effect's settings but not
    // its position here.
    sortByDrawnKeys(slots, random, [](const lauvrin::RackSlot& s) { return s.type; });
    if (0.4f * h + 0.12f > random.nextFloat())
    {
        const int a = random.nextInt(target), b = random.nextInt(target);
        std::swap(slots[static_cast<std::size_t>(a)], slots[static_cast<std::size_t>(b)]);
    }
    out.numSlots = target;
    for (int j = 0; j < target; ++j)
        out.slots[j] = slots[static_cast<std::size_t>(j)];
    return out;
}

// Returns true only if two neighbouring slots changed places; changed values alone still give
// false.
inline bool mutateRack(lauvrin::Rack& rack, juce::Random& random, float amount, bool allowSwaps)
{
    if (rack.numSlots <= 0)
        return false;
    for (int s = 0; s < rack.numSlots; ++s)
        for (int m = 0; m < 4; ++m)
        {
            // Drawn before the locks are checked, so locking something leaves the other values'
            // draws alone.
            const float r = random.nextFloat();
            lauvrin::RackSlot& slot = rack.slots[s];
            // Moves by up to amount either way: r = 0.75 with amount 0.2 adds 0.1.
            if (!slot.locked && !slot.lock[m])
                slot.value[m] = std::clamp(slot.value[m] + (2.0f * r - 1.0f) * amount, 0.0f, 1.0f);
        }
    if (!(amount > 0.15f && rack.numSlots != 1 && allowSwaps))
        return false;
    // The chance grows from nothing at 0.15 to 21 % at 0.5 and 51 % at 1.
    if (!((amount - 0.15f) * 0.6f > random.nextFloat()))
        return false;
    // Leaves out the last slot so that k + 1 is valid; a single slot was turned away above, so the
    // range is never empty.
    const int k = random.nextInt(rack.numSlots - 1);
    if (rack.slots[k].locked || rack.slots[k + 1].locked)
        return false;
    std::swap(rack.slots[k], rack.slots[k + 1]);
    return true;
}
} // namespace lvplain
