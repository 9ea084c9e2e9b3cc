// A host loads a state or chooses a program on a worker thread while its window thread, the
// plug-in's message thread, waits for that worker and runs nothing (as hosts do during a session
// load). The call returns at once with the sound loaded: what the host reads, saves and renders
// right after is what an instance that loaded it on the message thread reads, saves and renders.
// Once the message thread runs again, the window shows the load.
#include "HoodRig.h"

#include "lauvrin/engine/FactoryRacks.h"
#include "lauvrin/engine/Presets.h"
#include "lauvrin/engine/RackTree.h"
#include "support/HostThread.h"
#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <functional>

namespace lvrtest
{
namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// A state of program 8 ("Tremolo Sunset") with roll settings and a look of its own.
juce::MemoryBlock programState()
{
    const auto source = makeProcessor();
    source->setCurrentProgram (8);
    source->editSettings ([] (lauvrin::Settings& s)
    {
        s.heatMode = 2;
        s.glide = 3.3f;
        s.tail = 7.5f;
        s.keepOrder = true;
    });
    source->look.store (1);
    return saved (*source);
}

// A state of a user preset: a rack of no program, under the file's name.
juce::MemoryBlock userPresetState()
{
    const auto source = makeProcessor();
    source->loadRack (rackOf ({ fx::chorus, fx::comb, fx::tape, fx::shimmer }), "Night Drive");
    return saved (*source);
}

// The rack a saved state holds.
juce::ValueTree rackTreeOf (const juce::MemoryBlock& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    return xml == nullptr ? juce::ValueTree() : juce::ValueTree::fromXml (*xml).getChildWithName ("Rack");
}

lauvrin::Rack rackIn (const juce::MemoryBlock& state)
{
    lauvrin::Rack rack;
    lauvrin::rackFromTree (rackTreeOf (state), rack);
    return rack;
}

struct Load
{
    const char* name;
    std::function<void (LauvrinProcessor&)> call;
    // What the host reads back and what the window shows afterwards.
    lauvrin::Rack rack;
    int program;
    juce::String caption;
    juce::String glide;
    int heatMode;
    int look;
    bool undoAfter;
    // A program's values reach the parameters at the message thread's next tick (RackLoading.cpp).
    bool parametersAtOnce;
};

class LoadOnAWorkerTest : public HoodTest
{
protected:
    void freshWindow()
    {
        editor.reset();
        processor = makeProcessor();
        editor = std::make_unique<LauvrinEditor> (*processor);
    }
};

TEST_F (LoadOnAWorkerTest, TheCallReturnsWithTheSoundLoadedAndTheWindowShowsItOnceTheMessageThreadRuns)
{
    const auto ofAProgram = programState();
    const auto userPreset = userPresetState();
    const Load loads[] = {
        { "a state naming a program", [&] (LauvrinProcessor& p) { load (p, ofAProgram); }, rackIn (ofAProgram), 8,
          "Tremolo Sunset", "3.3 s", 2, 1, false, true },
        { "a state of a user preset", [&] (LauvrinProcessor& p) { load (p, userPreset); }, rackIn (userPreset),
          LauvrinProcessor::kNoProgram, "Night Drive", "1.5 s", 0, 0, false, true },
        { "a program", [] (LauvrinProcessor& p) { p.setCurrentProgram (4); }, lauvrin::presets::factoryRack (4), 4,
          "Broken Radio", "1.5 s", 0, 0, true, false },
    };
    const auto input = cskl::test::noise (kBlock * 8, 5u, 0.5f);
    const auto plan = cskl::test::BlockPlan::fixed (kBlock);

    for (const auto& c : loads)
    {
        SCOPED_TRACE (c.name);
        freshWindow();
        // The reference loads on the message thread, as every load did before.
        const auto reference = makeProcessor();
        for (auto* p : { processor.get(), reference.get() })
        {
            p->setCurrentProgram (1);
            p->editRack (LauvrinProcessor::Change::values, true, [] (lauvrin::Rack& r) { r.slots[0].value[0] = 0.91f; });
        }
        hood().refresh();
        ASSERT_EQ (hood().presetButton.label, "presets");
        ASSERT_TRUE (hood().undoButton.isEnabled());
        const int undoBefore = processor->undoCount();

        cskl::test::ProcessorRenderer playing (*processor, kRate, kBlock), referencePlaying (*reference, kRate, kBlock);
        ASSERT_EQ (playing.render ({ input, input }, plan), referencePlaying.render ({ input, input }, plan));

        const double took = cskl::test::onAWorkerWhileTheMessageThreadWaits ([&] { c.call (*processor); });
        c.call (*reference);
        EXPECT_LT (took, 250.0) << "the call waited for the message thread";

        // Right after the call, before the message thread has run.
        EXPECT_EQ (reference->getCurrentProgram(), c.program);
        EXPECT_EQ (processor->getCurrentProgram(), c.program);
        const auto state = saved (*processor);
        EXPECT_TRUE (state == saved (*reference)) << state.toString();
        lauvrin::Rack savedRack;
        ASSERT_TRUE (lauvrin::rackFromTree (rackTreeOf (state), savedRack));
        EXPECT_TRUE (sameSound (savedRack, c.rack));
        const auto parametersHoldTheLoadedValues = [&]
        {
            for (int k = 0; k < 4 * c.rack.numSlots; ++k)
                EXPECT_EQ (slotParameter (*processor, k / 4, k % 4).getValue(), c.rack.slots[k / 4].value[k % 4])
                    << "slot " << k / 4 << " value " << k % 4;
        };
        if (c.parametersAtOnce)
            parametersHoldTheLoadedValues();
        EXPECT_TRUE (playing.render ({ input, input }, plan) == referencePlaying.render ({ input, input }, plan))
            << "the blocks right after play another sound";

        // The window once the message thread runs.
        ASSERT_TRUE (uitest::pumpUntil ([&] { return hood().presetButton.label == c.caption && eye().look == c.look; }))
            << hood().presetButton.label << ", look " << eye().look;
        ASSERT_TRUE (uitest::runTimersDueNow());
        EXPECT_EQ (hood().glideSlider.valueText, c.glide);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (hood().heatButtons[static_cast<std::size_t> (k)]->on, k == c.heatMode) << "heat button " << k;
        const auto& rack = c.rack;
        ASSERT_EQ (hood().shownRack.numSlots, rack.numSlots);
        for (int s = 0; s < rack.numSlots; ++s)
        {
            EXPECT_EQ (row (s).slot.type, rack.slots[s].type) << "row " << s;
            for (int m = 0; m < 4; ++m)
                EXPECT_EQ (row (s).slot.value[m], rack.slots[s].value[m]) << "row " << s << " value " << m;
        }
        parametersHoldTheLoadedValues();
        EXPECT_EQ (hood().undoButton.isEnabled(), c.undoAfter);
        // A program's load leaves one undo step, back to the sound it replaced; a state starts a new history.
        EXPECT_EQ (processor->undoCount(), c.undoAfter ? undoBefore + 1 : 0);
        EXPECT_EQ (processor->redoCount(), 0);
    }
}
} // namespace
} // namespace lvrtest
