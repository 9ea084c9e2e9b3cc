// A state restored into an instance that has already shown the host its own first sound, and the
// values the host sends right after: the host passing its old values back (Ardour forwards them
// with the first block after the state) leaves the restored rack, the saved values sent again
// change nothing, and a value of the host's own still reaches the rack.
#include "ProcessorForTests.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using lvrtest::makeProcessor;
using lvrtest::slotParameter;

constexpr int kValues = LauvrinProcessor::kSlotParams;

std::array<float, kValues> hostValues(LauvrinProcessor& processor)
{
    std::array<float, kValues> values {};
    for (int k = 0; k < kValues; ++k)
        values[static_cast<std::size_t>(k)] = slotParameter(processor, k / 4, k % 4).getValue();
    return values;
}

void block(LauvrinProcessor& processor)
{
    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
}

TEST(LauvrinRestoreAndHostValues, TheHostsOldValuesPassedBackLeaveTheRestoredRack)
{
    // The project: a factory rack with one value the user changed.
    const auto original = makeProcessor();
    ASSERT_TRUE(original->applyFactoryPreset(2));
    original->editRack(LauvrinProcessor::Change::values, false, [](lauvrin::Rack& r) { r.slots[0].value[0] = 0.25f; });
    original->syncParameters();
    const auto state = lvrtest::saved(*original);
    const auto savedRack = original->rackCopy();
    const auto savedValues = hostValues(*original);

    enum class After
    {
        old,         // the values the host held before the state
        saved,       // the values the host saved with the state
        own,         // one value of the host's own, neither of those
    };
    for (const auto after : { After::old, After::saved, After::own })
    {
        SCOPED_TRACE(static_cast<int>(after));
        const auto reopened = makeProcessor();
        reopened->prepareToPlay(48000.0, 256);
        reopened->syncParameters(); // its first timer tick: the host now holds its first roll's values
        const auto old = hostValues(*reopened);

        lvrtest::load(*reopened, state);
        auto expectedRack = savedRack;
        auto expectedValues = savedValues;
        for (int k = 0; k < kValues; ++k)
        {
            const auto index = static_cast<std::size_t>(k);
            auto& parameter = slotParameter(*reopened, k / 4, k % 4);
            if (after == After::old)
                parameter.setValueNotifyingHost(old[index]);
            else if (after == After::saved)
                parameter.setValueNotifyingHost(savedValues[index]);
        }
        if (after == After::own)
        {
            const float own = old[0] < 0.5f ? 0.9f : 0.1f; // away from the old value and from 0.25
            slotParameter(*reopened, 0, 0).setValueNotifyingHost(own);
            expectedRack.slots[0].value[0] = own;
            expectedValues[0] = own;
        }
        block(*reopened);
        reopened->syncParameters(); // the timer's next tick
        block(*reopened);

        EXPECT_TRUE(lvrtest::sameSound(reopened->rackCopy(), expectedRack));
        const auto values = hostValues(*reopened);
        for (int k = 0; k < 4 * savedRack.numSlots; ++k)
            EXPECT_EQ(values[static_cast<std::size_t>(k)], expectedValues[static_cast<std::size_t>(k)]) << k;
    }
}
} // namespace
