// A program the host chooses inside its audio callback waits for the message thread's poll. The
// processor's timer meanwhile copies the rack it still has (here a mutated one) into the slot
// parameters: those are the processor's own writes, not values the host set after its choice, so
// the program loads with its own slot values and keeps them.
#include "ProcessorForTests.h"

#include "common/AudioCallbackScope.h"
#include "lauvrin/engine/FactoryRacks.h"
#include "lauvrin/engine/Presets.h"

#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
using lvrtest::makeProcessor;
using lvrtest::slotParameter;

constexpr int kProgram = 7;

TEST(LauvrinProgramInTheAudioCallback, TheTimersCopyOfTheRackBeforeItGivesWayToTheProgram)
{
    const auto processor = makeProcessor();
    cskl::test::ProcessorRenderer renderer(*processor, 48000.0, 512);
    const auto blocks = [&](int count) {
        renderer.render({cskl::test::sine(512 * count, 220.0, 48000.0, 0.5f)}, cskl::test::BlockPlan::fixed(512));
    };
    processor->setCurrentProgram(2);
    blocks(2);
    processor->mutate(0.6f); // the timer copies it into the parameters at its next tick
    const auto mutated = processor->rackCopy();

    {
        const cskl::AudioCallbackScope audioCallback;
        processor->setCurrentProgram(kProgram);
    }
    ASSERT_EQ(processor->getCurrentProgram(), kProgram);

    // The timer's tick while the program waits (called here, so it surely comes first).
    processor->syncParameters();
    for (int k = 0; k < 4 * mutated.numSlots; ++k)
        ASSERT_EQ(slotParameter(*processor, k / 4, k % 4).getValue(), mutated.slots[k / 4].value[k % 4]);

    ASSERT_TRUE(lvrtest::pumpUntil([&] { return processor->presetNameCopy() == processor->getProgramName(kProgram); }));
    ASSERT_TRUE(uitest::runTimersDueNow());
    blocks(2); // a value the host holds and the rack does not goes into the rack here
    ASSERT_TRUE(uitest::runTimersDueNow());

    const auto program = lauvrin::presets::factoryRack(kProgram);
    EXPECT_TRUE(lvrtest::sameSound(processor->rackCopy(), program));
    for (int k = 0; k < 4 * program.numSlots; ++k)
        EXPECT_EQ(slotParameter(*processor, k / 4, k % 4).getValue(), program.slots[k / 4].value[k % 4])
            << "slot " << k / 4 << " value " << k % 4;
    EXPECT_EQ(processor->getCurrentProgram(), kProgram);
}
} // namespace
