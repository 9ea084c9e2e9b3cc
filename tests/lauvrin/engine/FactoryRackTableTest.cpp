// The eleven factory racks, every name, slot, variant and value typed in here, checked entry by
// entry against what the plug-in ships and against the rack a load of each entry gives.

#include "lauvrin/engine/FactoryRacks.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// One effect as the sheet writes it: type, variant and four normalised values.
struct Slot
{
    int type, variant;
    float value[4];
};

// A rack may use fewer than six slots. The rest are zero-filled by the initialiser and not
// compared, since the checks stop at count.
struct Entry
{
    const char* name;
    int count;
    Slot slots[6];
};

// The order is part of what is tested: a row's position is the index passed to factoryRack and the
// one factoryIndexOf must return. The numbers are typed separately from the shipped table, so a
// change there fails here until the same change is made in this sheet.
const Entry kSheet[11] = {
    { "Pedalboard", 4,
      { { 0, 0, { 0.35f, 0.55f, 0.2f, 0.3f } }, { 7, 1, { 0.25f, 0.6f, 0.55f, 0.45f } }, { 5, 3, { 0.35f, 0.5f, 0.45f, 0.3f } },
        { 6, 0, { 0.55f, 0.5f, 0.8f, 0.35f } } } },
    { "Glass Cathedral", 4,
      { { 2, 2, { 0.3f, 0.2f, 0.1f, 0.15f } }, { 3, 0, { 0.6f, 0.4f, 0.2f, 0.5f } }, { 15, 0, { 0.75f, 0.55f, 0.65f, 0.4f } },
        { 6, 0, { 0.85f, 0.4f, 1.0f, 0.5f } } } },
    { "Rust Belt", 4,
      { { 1, 0, { 0.5f, 0.35f, 0.6f, 0.5f } }, { 0, 0, { 0.6f, 0.4f, 0.5f, 0.7f } }, { 11, 0, { 0.6f, 0.4f, 0.5f, 0.3f } },
        { 2, 0, { 0.55f, 0.3f, 0.15f, 0.2f } } } },
    { "Underwater", 4,
      { { 2, 0, { 0.25f, 0.55f, 0.12f, 0.6f } }, { 3, 0, { 0.7f, 0.7f, 0.15f, 0.55f } }, { 11, 0, { 0.8f, 0.2f, 0.2f, 0.2f } },
        { 6, 0, { 0.7f, 0.7f, 0.8f, 0.5f } } } },
    { "Broken Radio", 4,
      { { 8, 1, { 0.35f, 0.4f, 0.5f, 0.3f } }, { 2, 1, { 0.55f, 0.6f, 0.3f, 0.4f } }, { 1, 0, { 0.45f, 0.55f, 0.5f, 0.5f } },
        { 11, 0, { 0.5f, 0.9f, 0.6f, 0.15f } } } },
    { "Ghost Ping-Pong", 3,
      { { 14, 1, { 0.55f, 0.4f, 0.5f, 0.6f } }, { 5, 11, { 0.5f, 0.4f, 0.6f, 0.5f } }, { 15, 1, { 0.6f, 0.35f, 0.4f, 0.5f } } } },
    { "Octave Choir", 4,
      { { 9, 0, { 0.6f, 0.5f, 0.15f, 0.6f } }, { 9, 1, { 0.35f, 0.5f, 0.1f, 0.4f } }, { 3, 0, { 0.7f, 0.5f, 0.3f, 0.5f } },
        { 6, 0, { 0.75f, 0.5f, 0.9f, 0.45f } } } },
    { "Stutter Machine", 4,
      { { 10, 1, { 0.6f, 0.5f, 0.6f, 0.3f } }, { 2, 2, { 0.35f, 0.5f, 0.4f, 0.5f } }, { 12, 0, { 0.45f, 0.4f, 0.4f, 0.3f } },
        { 5, 1, { 0.3f, 0.6f, 0.35f, 0.5f } } } },
    { "Tremolo Sunset", 4,
      { { 4, 1, { 0.4f, 0.6f, 0.3f, 0.6f } }, { 11, 0, { 0.5f, 0.3f, 0.3f, 0.4f } }, { 5, 4, { 0.3f, 0.4f, 0.35f, 0.5f } },
        { 6, 0, { 0.6f, 0.5f, 0.7f, 0.3f } } } },
    { "Carnage Kit", 6,
      { { 13, 0, { 0.8f, 0.6f, 0.8f, 0.5f } }, { 1, 0, { 0.2f, 0.8f, 0.9f, 0.5f } }, { 8, 1, { 0.7f, 0.8f, 0.8f, 0.5f } },
        { 12, 1, { 0.6f, 0.9f, 0.7f, 0.8f } }, { 10, 0, { 0.8f, 0.7f, 0.8f, 0.5f } }, { 15, 0, { 0.9f, 0.8f, 0.7f, 0.3f } } } },
    { "Reverse Shimmer", 4,
      { { 0, 0, { 0.0f, 0.52757883f, 1.0f, 0.49787456f } }, { 14, 2, { 1.0f, 1.0f, 0.0f, 0.6136603f } },
        { 5, 1, { 1.0f, 0.84189343f, 0.03428754f, 1.0f } }, { 15, 0, { 0.5f, 0.5f, 0.5f, 0.5f } } } },
};

// Compares each row twice: with the shipped entry, and with the rack built from it. A mistake in
// the table and a mistake in the loading step therefore show up as different failures.
TEST(FactoryRackTable, EveryEntryHoldsTheTypedSlotsAndValues)
{
    // Stops the test at once on a different size, because the loop below indexes the shipped table
    // with the sheet's eleven positions.
    ASSERT_EQ(lauvrin::presets::factory.size(), 11u);
    for (int e = 0; e < 11; ++e)
    {
        const Entry& want = kSheet[e];
        const auto& shipped = lauvrin::presets::factory[static_cast<std::size_t>(e)];
        const lauvrin::Rack rack = lauvrin::presets::factoryRack(e);
        // Adds the rack's name to every failure message from this pass, as the messages below give
        // only slot and value numbers.
        SCOPED_TRACE(want.name);
        EXPECT_EQ(std::string(shipped.name), want.name);
        EXPECT_EQ(shipped.numSlots, want.count);
        // Fatal, unlike the check on the shipped count: comparing slots makes no sense once the
        // loaded rack has a different number of them.
        ASSERT_EQ(rack.numSlots, want.count);
        // Looking up the name must lead back to the same position, so no two racks can share a
        // name.
        EXPECT_EQ(lauvrin::presets::factoryIndexOf(want.name), e);
        for (int s = 0; s < want.count; ++s)
        {
            EXPECT_EQ(shipped.slots[s].type, want.slots[s].type) << "slot " << s;
            EXPECT_EQ(shipped.slots[s].variant, want.slots[s].variant) << "slot " << s;
            const lauvrin::RackSlot& loaded = rack.slots[s];
            EXPECT_EQ(loaded.type, want.slots[s].type) << "slot " << s;
            EXPECT_EQ(loaded.variant, want.slots[s].variant) << "slot " << s;
            // Exact equality is intended. A value such as 0.52757883f has to survive loading
            // without being rounded or rescaled on the way.
            for (int m = 0; m < 4; ++m)
            {
                // The sheet's numbers read as single-precision values, bit for bit.
                EXPECT_EQ(shipped.slots[s].value[m], want.slots[s].value[m]) << "slot " << s << " value " << m;
                EXPECT_EQ(loaded.value[m], want.slots[s].value[m]) << "slot " << s << " value " << m;
                EXPECT_FALSE(loaded.lock[m]);
            }
            // A loaded factory slot starts unlocked, audible and not soloed, whatever its type.
            EXPECT_FALSE(loaded.locked);
            EXPECT_FALSE(loaded.mute);
            EXPECT_FALSE(loaded.solo);
        }
        // The rack-wide state starts from zero as well: loading an entry must not bring along a
        // heat, a roll number or a seed.
        EXPECT_EQ(rack.heat, 0.0f);
        EXPECT_EQ(rack.rollNumber, 0);
        EXPECT_EQ(rack.seed, 0);
    }
}
} // namespace
