// The saved state holds the rack as the host has it: values a host has set on the slot parameters
// that no block has taken into the rack yet are saved, on every slot of the smallest and of the
// largest rack, and the values it left alone are saved as the rack holds them. A fresh instance
// that restores the state has the host's values in its rack.
#include "ProcessorForTests.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using lvrtest::makeProcessor;
using lvrtest::slotParameter;

constexpr int kFewestSlots = 3;
constexpr int kMostSlots = lauvrin::Rack::kMaxSlots;

// Every value of the rack differs from every other, so a value saved in the wrong place shows.
float rackValue(int k) { return 0.1f + 0.03f * static_cast<float>(k); }
// The host's value for k: at least 0.02 away from the rack's value for k.
float hostValue(int k) { return 0.9f - 0.03f * static_cast<float>(k); }

lauvrin::Rack rackOf(int slots)
{
    lauvrin::Rack rack;
    rack.numSlots = slots;
    const int types[kMostSlots] = { 0, 2, 3, 4, 11, 6 };
    for (int s = 0; s < slots; ++s)
    {
        rack.slots[s].type = types[s];
        for (int m = 0; m < 4; ++m)
            rack.slots[s].value[m] = rackValue(4 * s + m);
    }
    return rack;
}

void block(LauvrinProcessor& processor)
{
    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
}

struct Row
{
    const char* name;
    int slots;
    // Whether the host sets value k (4 × slot + value) of a rack of `slots` slots.
    std::function<bool(int k, int slots)> hostSets;
};

TEST(LauvrinSavedRackWithHostValues, TheStateHoldsTheValuesTheHostHasSetBeforeAnyBlock)
{
    const auto every = [](int, int) { return true; };
    const auto lastOfLast = [](int k, int slots) { return k == 4 * slots - 1; };
    const auto firstOfFirst = [](int k, int) { return k == 0; };
    const Row rows[] = {
        { "fewest slots, every value", kFewestSlots, every },
        { "fewest slots, the last slot's last value", kFewestSlots, lastOfLast },
        { "fewest slots, the first slot's first value", kFewestSlots, firstOfFirst },
        { "most slots, every value", kMostSlots, every },
        { "most slots, the last slot's last value", kMostSlots, lastOfLast },
        { "most slots, the first slot's first value", kMostSlots, firstOfFirst },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const auto original = makeProcessor();
        original->loadRack(rackOf(row.slots), "values");
        ASSERT_EQ(original->rackCopy().numSlots, row.slots);
        original->prepareToPlay(48000.0, 256);
        block(*original);
        original->syncParameters(); // the timer's tick: the host holds the rack's values

        const int values = 4 * row.slots;
        for (int k = 0; k < values; ++k)
            if (row.hostSets(k, row.slots))
                slotParameter(*original, k / 4, k % 4).setValueNotifyingHost(hostValue(k));
        // No block in between: the host's values are not in the rack yet.
        const auto state = lvrtest::saved(*original);

        const auto restored = makeProcessor();
        lvrtest::load(*restored, state);
        const auto rack = restored->rackCopy();
        ASSERT_EQ(rack.numSlots, row.slots);
        for (int s = 0; s < row.slots; ++s)
            EXPECT_EQ(rack.slots[s].type, rackOf(row.slots).slots[s].type) << "slot " << s;
        for (int k = 0; k < values; ++k)
        {
            const float expected = row.hostSets(k, row.slots) ? hostValue(k) : rackValue(k);
            EXPECT_NEAR(rack.slots[k / 4].value[k % 4], expected, 1.0e-6f) << "slot " << k / 4 << " value " << k % 4;
        }
    }
}
} // namespace
