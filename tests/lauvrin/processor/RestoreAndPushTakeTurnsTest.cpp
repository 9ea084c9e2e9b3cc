// A host restores a state on its own thread while the processor pushes rack values to the slot
// parameters on the message thread (the timer's push of a changed rack, or a push over the host's
// values): whichever starts first, the other waits for its turn. When the restore returns, every
// slot parameter holds the restored rack and the saved state holds it too; the message thread's
// push never writes the older rack's values over it afterwards.
#include "PausedWrite.h"

#include "lauvrin/engine/RackTree.h"
#include "support/HostThread.h"
#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace
{
using lvrtest::makeProcessor;
using lvrtest::PausedWrite;
using lvrtest::slotParameter;
using lvrtest::waitUntil;

constexpr int kValues = LauvrinProcessor::kSlotParams;
// How long a step waits for the thread it let in to get somewhere it must not get. The restore's
// thread waits for a turn at most cskl::SoundLoader::longestWaitMilliseconds before it leaves its
// load to the message thread, so a push that holds it up lets go well within that.
constexpr int kLetInMilliseconds = 20;
// How long a step waits for the other thread to start at all: only a fault waits this long.
constexpr int kStartMilliseconds = 5000;
// Effect types.
constexpr int kDrive = 0, kFilter = 2, kChorus = 3, kDelay = 5, kTape = 11, kComb = 12;

lauvrin::Rack threeSlots(int a, int b, int c, float base)
{
    lauvrin::Rack rack;
    for (const int type : {a, b, c})
    {
        auto& slot = rack.slots[rack.numSlots];
        slot.type = type;
        for (int m = 0; m < 4; ++m)
            slot.value[m] = base + 0.05f * static_cast<float>(4 * rack.numSlots + m) / 4.0f;
        ++rack.numSlots;
    }
    rack.rollNumber = 3;
    rack.seed = 17;
    return rack;
}

struct Saved
{
    lauvrin::Rack rack;
    juce::String name;
};

Saved readSaved(const juce::MemoryBlock& state)
{
    Saved out;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize())))
    {
        const auto tree = juce::ValueTree::fromXml(*xml);
        lauvrin::rackFromTree(tree.getChildWithName("Rack"), out.rack);
        out.name = tree.getProperty("preset").toString();
    }
    return out;
}

std::array<float, kValues> hostValues(LauvrinProcessor& processor)
{
    std::array<float, kValues> values {};
    for (int k = 0; k < kValues; ++k)
        values[static_cast<std::size_t>(k)] = slotParameter(processor, k / 4, k % 4).getValue();
    return values;
}

int valuesHolding(const std::array<float, kValues>& values, const lauvrin::Rack& rack)
{
    int held = 0;
    for (int k = 0; k < 4 * rack.numSlots; ++k)
        held += values[static_cast<std::size_t>(k)] == rack.slots[k / 4].value[k % 4] ? 1 : 0;
    return held;
}

enum class First
{
    timersPush, // the timer pushes a changed rack; the host restores in the middle of it
    restore,    // the host restores; the message thread pushes in the middle of its push
};

TEST(LauvrinRestoreAndPush, EverySlotParameterHoldsTheRestoredRackWhenTheRestoreReturns)
{
    // The state a host restores: three effects under a name of their own.
    juce::MemoryBlock state;
    {
        const auto source = makeProcessor();
        source->loadRack(threeSlots(kChorus, kComb, kDelay, 0.3f), "Restored");
        source->getStateInformation(state);
    }
    const auto restored = readSaved(state);
    ASSERT_EQ(restored.rack.numSlots, 3);
    ASSERT_EQ(restored.name, "Restored");

    for (const auto first : {First::timersPush, First::restore})
    {
        SCOPED_TRACE(first == First::timersPush ? "the timer's push first" : "the restore first");
        const auto processor = makeProcessor();
        processor->loadRack(threeSlots(kDrive, kFilter, kTape, 0.1f), "Before");
        processor->syncParameters();
        ASSERT_EQ(valuesHolding(hostValues(*processor), processor->rackCopy()), 12);

        std::atomic<bool> hostStarted {false}, hostReturned {false}, otherStarted {false}, otherEnded {false};
        bool pushHeldUp = false;
        bool otherCame = false;
        std::array<float, kValues> atReturn {};
        juce::MemoryBlock savedAtReturn;

        // Paused on its first write, the timer's push waits for the host's restore to return; the
        // restore's waits for the message thread's push to end. Neither can while the other holds
        // its turn: each goes on after a short bound.
        PausedWrite seam(*processor,
                         first == First::timersPush ? PausedWrite::On::messageThread : PausedWrite::On::otherThread,
                         [&] {
                             if (first == First::timersPush)
                             {
                                 otherCame = waitUntil([&] { return hostStarted.load(); }, kStartMilliseconds);
                                 waitUntil([&] { return hostReturned.load(); }, kLetInMilliseconds);
                                 return;
                             }
                             juce::MessageManager::callAsync([&] {
                                 otherStarted.store(true);
                                 processor->syncParameters();
                                 otherEnded.store(true);
                             });
                             otherCame = waitUntil([&] { return otherStarted.load(); }, kStartMilliseconds);
                             waitUntil([&] { return otherEnded.load(); }, kLetInMilliseconds);
                         });
        if (first == First::timersPush)
            // The values of slots 2 and 3 change; the timer pushes them at its next tick. Its first
            // write, where it is held up, is a value the restore leaves as it finds it: the
            // framework holds a parameter's own lock while it tells the parameter's listeners.
            processor->editRack(LauvrinProcessor::Change::values, false, [&](lauvrin::Rack& r) {
                for (int s = 1; s < r.numSlots; ++s)
                    for (auto& value : r.slots[s].value)
                        value = 0.95f - value;
                r.slots[1].value[0] = restored.rack.slots[1].value[0];
            });
        seam.arm();

        cskl::test::onAHostThread([&] {
            if (first == First::timersPush)
                pushHeldUp = waitUntil([&] { return seam.holding(); }, kStartMilliseconds);
            hostStarted.store(true);
            // With the restore first, its thread takes a turn of its own around it: the loader's
            // poll would otherwise take a load it finds waiting onto the message thread, where
            // nothing can come in the middle of it.
            std::optional<cskl::SoundLoader::Turn> pinned;
            if (first == First::restore)
                pinned.emplace(processor->sounds);
            lvrtest::load(*processor, state);
            atReturn = hostValues(*processor);
            processor->getStateInformation(savedAtReturn);
            hostReturned.store(true);
        });
        if (first == First::timersPush)
        {
            ASSERT_TRUE(pushHeldUp) << "the timer never pushed";
        }
        ASSERT_TRUE(seam.ran());
        ASSERT_TRUE(otherCame) << "the other side never started";

        // Right when the restore returned.
        EXPECT_EQ(valuesHolding(atReturn, restored.rack), 12) << "slot parameters holding the restored rack";
        for (int k = 0; k < 4 * restored.rack.numSlots; ++k)
            EXPECT_EQ(atReturn[static_cast<std::size_t>(k)], restored.rack.slots[k / 4].value[k % 4])
                << "slot " << k / 4 << " value " << k % 4;
        const auto saved = readSaved(savedAtReturn);
        EXPECT_TRUE(lvrtest::sameSound(saved.rack, restored.rack));
        EXPECT_EQ(saved.name, restored.name);

        // Later: the message thread's pushes and blocks leave it.
        ASSERT_TRUE(uitest::runTimersDueNow());
        cskl::test::ProcessorRenderer renderer(*processor, 48000.0, 512);
        renderer.render({cskl::test::noise(512 * 4, 9u, 0.5f)}, cskl::test::BlockPlan::fixed(512));
        ASSERT_TRUE(uitest::runTimersDueNow());
        EXPECT_EQ(valuesHolding(hostValues(*processor), restored.rack), 12);
        EXPECT_TRUE(lvrtest::sameSound(processor->rackCopy(), restored.rack));
        EXPECT_TRUE(lvrtest::sameSound(readSaved(lvrtest::saved(*processor)).rack, restored.rack));
    }
}
} // namespace
