// What the eye asks of the processor besides a roll: the undo step of a hold and its mutation
// steps, and the palette it colours the shards with.
#include "ProcessorForTests.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using lvrtest::makeProcessor;

// The roll and its undo leave one entry in the redo list, so there is something for the pushed
// step to empty.
TEST(LauvrinEyeOperations, AnUndoStepKeepsTheRackAsItWasAndEmptiesTheRedoList)
{
    const auto processor = makeProcessor();
    processor->roll();
    processor->undo();
    ASSERT_EQ(processor->redoCount(), 1);
    const int undo = processor->undoCount();
    const auto before = processor->rackCopy();

    processor->pushUndoStep();
    EXPECT_EQ(processor->undoCount(), undo + 1);
    EXPECT_EQ(processor->redoCount(), 0);
    processor->mutate(0.3f);
    // A single undo must jump over the mutation to the rack as it stood when the step was pushed.
    processor->undo();
    EXPECT_TRUE(lvrtest::sameSound(processor->rackCopy(), before));

    // A state restore asked for an empty history: the step starts a new one.
    processor->historyClearPending.store(true);
    // The pending clear has to come before the new step goes in: the count is then 1, whereas the
    // other order would leave 0.
    processor->pushUndoStep();
    EXPECT_EQ(processor->undoCount(), 1);
    EXPECT_FALSE(processor->historyClearPending.load());
}

TEST(LauvrinEyeOperations, AMutationStepMovesEveryFreeValueByAtMostItsAmount)
{
    const auto processor = makeProcessor();
    ASSERT_TRUE(processor->applyFactoryPreset(2));
    processor->editRack(LauvrinProcessor::Change::lockOrVariant, false,
                        [](lauvrin::Rack& rack) { rack.slots[0].lock[1] = true; });
    // An amount of 0 still commits and raises the version, but moves no value.
    for (const float amount : {0.0f, 0.04f, 0.1f})
    {
        const auto before = processor->rackCopy();
        const int version = processor->rackVersion.load();
        const int structure = processor->structureView.load();
        processor->mutate(amount);
        const auto after = processor->rackCopy();
        EXPECT_EQ(processor->rackVersion.load(), version + 1) << amount;
        EXPECT_EQ(processor->structureView.load(), structure) << "a mutation is no new roll";
        float largest = 0.0f;
        for (int s = 0; s < before.numSlots; ++s)
            for (int m = 0; m < 4; ++m)
                largest = std::max(largest, std::abs(after.slots[s].value[m] - before.slots[s].value[m]));
        // The small margin allows for float rounding in the difference.
        EXPECT_LE(largest, amount + 1.0e-6f) << amount;
        // Guards against a mutation that hardly moves: at 0.1, at least one value must have gone
        // further than 0.025.
        if (amount > 0.0f)
            EXPECT_GT(largest, 0.25f * amount) << amount;
        EXPECT_EQ(after.slots[0].value[1], before.slots[0].value[1]) << "a locked value stays";
    }
    EXPECT_TRUE(processor->modified.load());
}

TEST(LauvrinEyeOperations, ThePaletteIsDrawnOnceAndColoursTheSlots)
{
    const auto processor = makeProcessor();
    const auto& palette = processor->colourPalette();
    EXPECT_EQ(&palette, &processor->colourPalette());
    for (int i = 0; i < 16; ++i)
    {
        // The 16 hues share the 360 degrees in bands of 22.5, one hue to each: hue 3 lies between
        // 67.5 and 90.
        EXPECT_GE(palette.hue[i], 22.5f * static_cast<float>(i)) << i;
        EXPECT_LE(palette.hue[i], 22.5f * static_cast<float>(i + 1)) << i;
    }
    // Copied as a number, because palette is a reference and would show any redraw on both sides
    // of the comparison.
    const float first = palette.hue[0];
    processor->roll();
    EXPECT_EQ(processor->colourPalette().hue[0], first);
}
} // namespace
