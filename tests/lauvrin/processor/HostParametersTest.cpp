// What a host sees of a new instance and of its parameters: the rolled rack mirrored into the 26
// parameters, texts that follow the rack, and automation that reaches the rack.
#include "ProcessorForTests.h"
#include "lauvrin/engine/FxText.h"
#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using lvrtest::makeProcessor;
using lvrtest::pumpUntil;
using lvrtest::slotParameter;

// One block is 512 samples of a constant 0.1 on both channels, so three blocks are 1536 samples in
// a single render call. At 48 kHz a block lasts 10.67 ms, the unit in which the tests below count
// time.
void renderBlocks(LauvrinProcessor& processor, cskl::test::ProcessorRenderer& renderer, int blocks)
{
    (void) processor;
    renderer.render({std::vector<float>(static_cast<std::size_t>(512 * blocks), 0.1f),
                     std::vector<float>(static_cast<std::size_t>(512 * blocks), 0.1f)},
                    cskl::test::BlockPlan::fixed(512));
}

TEST(LauvrinHostParameters, LayoutIsRollMutateAndTwentyFourSlotValues)
{
    const auto processor = makeProcessor();
    const auto& parameters = processor->getParameters();
    // 26 is 2 + 6 × 4. A wrong count ends the test here, because the fixed indices below, up to
    // 25, depend on it.
    ASSERT_EQ(parameters.size(), 26);
    auto* roll = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameters[0]);
    auto* mutate = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameters[1]);
    ASSERT_NE(roll, nullptr);
    ASSERT_NE(mutate, nullptr);
    EXPECT_EQ(roll->paramID, "roll");
    EXPECT_EQ(roll->getName(64), "Roll");
    EXPECT_EQ(mutate->paramID, "mutate");
    EXPECT_EQ(mutate->getDefaultValue(), 0.0f);
    // With slot s and value m counted from zero, the index is 2 + 4s + m, here 2 + 20 + 3 = 25.
    // The IDs count from one, which makes this s6v4.
    auto* last = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameters[25]);
    EXPECT_EQ(last->paramID, "s6v4");
    // The middle dot is two bytes in UTF-8, and juce::String expects ASCII from a plain char
    // pointer, hence fromUTF8.
    EXPECT_EQ(last->getName(64), juce::String::fromUTF8("Slot 6 \xc2\xb7 Value 4"));
    auto* second = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameters[3]);
    EXPECT_EQ(second->paramID, "s1v2");
    EXPECT_EQ(second->getDefaultValue(), 0.5f);
}

TEST(LauvrinHostParameters, ANewInstanceRollsThreeOrFourAndPushesItsValuesAtTheFirstTick)
{
    // Each instance makes its own roll, so a single one would show just one of the two allowed
    // counts.
    for (int instance = 0; instance < 8; ++instance)
    {
        const auto processor = makeProcessor();
        const auto rack = processor->rackCopy();
        EXPECT_TRUE(rack.numSlots == 3 || rack.numSlots == 4) << rack.numSlots;
        EXPECT_EQ(processor->rackView[0].load(), rack.numSlots);
        // A rolled rack comes from no preset: it counts as modified, has no name and points at no
        // factory rack.
        EXPECT_TRUE(processor->modified.load());
        EXPECT_TRUE(processor->presetNameCopy().isEmpty());
        EXPECT_EQ(processor->factoryIndex.load(), -1);

        // The push happens while pumpUntil runs the message loop. Until needsSync clears, the
        // parameters may still hold their defaults rather than the rolled values.
        ASSERT_TRUE(pumpUntil([&] { return !processor->needsSync.load(); }));
        for (int s = 0; s < rack.numSlots; ++s)
            for (int m = 0; m < 4; ++m)
            {
                EXPECT_NEAR(slotParameter(*processor, s, m).getValue(), rack.slots[s].value[m], 1.0e-6f);
                // lastSeen is flat with four entries per slot, so slot 2, value 3 is entry 11. It
                // has to follow the push too, or a later block could mistake the pushed value for
                // a change made by the host.
                EXPECT_NEAR(processor->lastSeen[static_cast<std::size_t>(s * 4 + m)].load(), rack.slots[s].value[m], 1.0e-6f);
            }
        // 0.5 is the default of the slot parameters, so an untouched one still compares exactly
        // equal.
        for (int s = rack.numSlots; s < lauvrin::Rack::kMaxSlots; ++s)
            EXPECT_EQ(slotParameter(*processor, s, 0).getValue(), 0.5f) << "a slot beyond the count keeps its value";
    }
}

// Counts the parameter changes the processor reports to its host.
struct HostNotices final : juce::AudioProcessorListener
{
    // The listener keeps a reference and unregisters itself in its destructor, so it must be
    // destroyed before the processor. Declaring it after the processor ensures that.
    explicit HostNotices(juce::AudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~HostNotices() override { processor.removeListener(this); }
    // JUCE calls this on whichever thread changes the parameter. The count is a plain int, so
    // those changes must come from the thread that reads it.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++count; }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    juce::AudioProcessor& processor;
    int count = 0;
};

TEST(LauvrinHostParameters, ASyncThatChangesNoValueSendsTheHostNothing)
{
    const auto processor = makeProcessor();
    // The first push carries the rolled values to the host. It has to be over before the listener
    // is attached, or its notices would be counted.
    ASSERT_TRUE(pumpUntil([&] { return !processor->needsSync.load(); }));
    HostNotices notices(*processor);
    // Raising the flag by hand asks for another push while rack and parameters already agree.
    processor->needsSync.store(true);
    ASSERT_TRUE(pumpUntil([&] { return !processor->needsSync.load(); }));
    EXPECT_EQ(notices.count, 0);
}

TEST(LauvrinHostParameters, TextsNameTheEffectAndReadADashBeyondTheCount)
{
    const auto processor = makeProcessor();
    const auto rack = processor->rackCopy();
    const auto& entry = lauvrin::fxtext::entry(rack.slots[0].type);
    // getText formats the value it is given, not the current one. Only the type and variant come
    // from the rack, so 0.25 works whatever was rolled.
    const auto text = slotParameter(*processor, 0, 0).getText(0.25f, 100);
    EXPECT_TRUE(text.startsWith(juce::String(entry.name) + " " + juce::String(entry.label[0]).toLowerCase() + " "))
        << text;
    EXPECT_TRUE(text.endsWith(lauvrin::fxtext::formatValue(rack.slots[0].type, rack.slots[0].variant, 0, 0.25f))) << text;
    for (int m = 0; m < 4; ++m)
    {
        // Index 5 is beyond the count because a new rack has at most four slots. The next line
        // checks the nearest empty slot, index 3 or 4.
        EXPECT_EQ(slotParameter(*processor, 5, m).getText(0.3f, 100), "-");
        EXPECT_EQ(slotParameter(*processor, rack.numSlots, m).getText(0.9f, 100), "-");
    }
}

TEST(LauvrinHostParameters, AutomationReachesTheRackAndASlotBeyondTheCountOnlyLastSeen)
{
    const auto processor = makeProcessor();
    cskl::test::ProcessorRenderer renderer(*processor, 48000.0, 512);
    // After the first push the rack and the parameters agree, so the change made below is the only
    // difference the next block can find.
    ASSERT_TRUE(pumpUntil([&] { return !processor->needsSync.load(); }));
    renderBlocks(*processor, renderer, 1);

    const auto before = processor->rackCopy();
    // The new value lies at least 0.375 from the rolled one: 0.6 gives 0.125, and 0.5 gives 0.875.
    // Both are exact in binary.
    const float wanted = before.slots[1].value[2] > 0.5f ? 0.125f : 0.875f;
    slotParameter(*processor, 1, 2).setValueNotifyingHost(wanted);
    // The host's value waits in the parameter until a block runs, so the rack is read only after
    // this.
    renderBlocks(*processor, renderer, 1);
    EXPECT_FLOAT_EQ(processor->rackCopy().slots[1].value[2], wanted);
    // Slot 1, value 2 is entry 1 × 4 + 2 = 6.
    EXPECT_FLOAT_EQ(processor->lastSeen[6].load(), wanted);

    // Read after the first change was committed, so that commit is not counted against the slot
    // beyond the count.
    const int version = processor->rackVersion.load();
    slotParameter(*processor, 5, 0).setValueNotifyingHost(0.0625f);
    renderBlocks(*processor, renderer, 1);
    EXPECT_EQ(processor->rackVersion.load(), version) << "no commit for a slot beyond the count";
    // Entry 5 × 4 + 0 = 20 follows the host although the rack has no such slot.
    EXPECT_FLOAT_EQ(processor->lastSeen[20].load(), 0.0625f);
    // The expected rack is the earlier copy with the one automated value replaced, so a change to
    // any other slot value would show as well.
    EXPECT_TRUE(lvrtest::sameSound(processor->rackCopy(), [&] {
        auto r = before;
        r.slots[1].value[2] = wanted;
        return r;
    }()));

    // A commit that changes no value sends the host nothing.
    ASSERT_TRUE(pumpUntil([&] { return !processor->needsSync.load(); }));
    EXPECT_FLOAT_EQ(slotParameter(*processor, 1, 2).getValue(), wanted);
}

TEST(LauvrinHostParameters, NonFiniteHostValuesKeepTheLastFiniteOne)
{
    const auto processor = makeProcessor();
    cskl::test::ProcessorRenderer renderer(*processor, 48000.0, 512);
    ASSERT_TRUE(pumpUntil([&] { return !processor->needsSync.load(); }));
    renderBlocks(*processor, renderer, 1);
    const auto before = processor->rackCopy();
    const int structure = processor->structureView.load();

    // NaN differs even from itself and positive infinity exceeds every finite threshold, so plain
    // comparisons would read them as a change or as a rise of roll.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()})
    {
        // What a host's setValue leaves in the raw values when it sends such a value.
        processor->parameters.getRawParameterValue("roll")->store(bad);
        processor->parameters.getRawParameterValue("mutate")->store(bad);
        // k runs through the slot parameters in order: k = 6 is slot 1, value 2.
        for (int k = 0; k < LauvrinProcessor::kSlotParams; ++k)
            processor->parameters.getRawParameterValue(LauvrinProcessor::slotParamId(k / 4, k % 4))->store(bad);
        renderBlocks(*processor, renderer, 2);
    }
    const auto after = processor->rackCopy();
    // Slots are compared by position below, which means something only while no roll has replaced
    // the rack.
    EXPECT_EQ(processor->structureView.load(), structure) << "no roll from a non-finite roll value";
    for (int s = 0; s < after.numSlots; ++s)
        for (int m = 0; m < 4; ++m)
        {
            EXPECT_TRUE(std::isfinite(after.slots[s].value[m]));
            EXPECT_FLOAT_EQ(after.slots[s].value[m], before.slots[s].value[m]);
        }
}

TEST(LauvrinHostParameters, EachRiseOfRollRollsOnce)
{
    const auto processor = makeProcessor();
    cskl::test::ProcessorRenderer renderer(*processor, 48000.0, 512);
    // This block runs with roll at rest, so the 1 set below arrives as a rise.
    renderBlocks(*processor, renderer, 1);
    auto& roll = *processor->parameters.getParameter("roll");
    const int start = processor->structureView.load();

    roll.setValueNotifyingHost(1.0f);
    renderBlocks(*processor, renderer, 3);
    EXPECT_EQ(processor->structureView.load(), start + 1) << "held on: one roll";
    roll.setValueNotifyingHost(0.0f);
    // A block has to run with roll at 0, so that the next one meets a new rise and not the value
    // still held.
    renderBlocks(*processor, renderer, 1);
    roll.setValueNotifyingHost(1.0f);
    renderBlocks(*processor, renderer, 1);
    EXPECT_EQ(processor->structureView.load(), start + 2);
    const auto rack = processor->rackCopy();
    // A later roll may give up to six slots, unlike the three or four of a new instance.
    EXPECT_GE(rack.numSlots, 3);
    EXPECT_LE(rack.numSlots, 6);
    EXPECT_EQ(processor->rackView[0].load(), rack.numSlots);
}

TEST(LauvrinHostParameters, HoldingMutateStepsEverySixteenHundredthsOfASecond)
{
    const auto processor = makeProcessor();
    cskl::test::ProcessorRenderer renderer(*processor, 48000.0, 512);
    renderBlocks(*processor, renderer, 1);
    processor->parameters.getParameter("mutate")->setValueNotifyingHost(1.0f);
    // Taken before any block has run with mutate on, so the first step already counts as a change.
    int version = processor->rackVersion.load();
    std::vector<int> stepBlocks;
    for (int b = 1; b <= 281; ++b) // 3 s of 512-sample blocks
    {
        renderBlocks(*processor, renderer, 1);
        // A step shows as a new rack version. Steps are at least 15 blocks apart, so comparing
        // after every block misses none.
        if (processor->rackVersion.load() != version)
            stepBlocks.push_back(b);
        version = processor->rackVersion.load();
    }
    // front() on an empty vector is undefined, so the test stops here if no step came.
    ASSERT_FALSE(stepBlocks.empty());
    EXPECT_GE(stepBlocks.front(), 15); // 0.16 s of hold is 15 blocks of 10.7 ms
    EXPECT_LE(stepBlocks.front(), 16);
    // This accepts gaps of 15 or 16 blocks: 0.16 s is 7680 samples, exactly 15 blocks, and one
    // block of lateness is allowed.
    for (std::size_t i = 1; i < stepBlocks.size(); ++i)
        EXPECT_NEAR(stepBlocks[i] - stepBlocks[i - 1], 15.5, 0.5);

    processor->parameters.getParameter("mutate")->setValueNotifyingHost(0.0f);
    // 30 blocks are 0.32 s, two step intervals, so a hold that went on would show.
    renderBlocks(*processor, renderer, 30);
    EXPECT_EQ(processor->rackVersion.load(), version) << "released: no more steps";
}

TEST(LauvrinHostParameters, StereoOutputWithMonoOrStereoInputOnly)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set input, output;
        bool accepted;
    };
    const auto processor = makeProcessor();
    // Only the first two pairs are accepted. Each of the others has a wrong input, a wrong output
    // or both, including a disabled bus on either side.
    for (const auto& c : {Case {Set::stereo(), Set::stereo(), true}, Case {Set::mono(), Set::stereo(), true},
                          Case {Set::stereo(), Set::mono(), false}, Case {Set::mono(), Set::mono(), false},
                          Case {Set::disabled(), Set::stereo(), false}, Case {Set::stereo(), Set::disabled(), false},
                          Case {Set::create5point1(), Set::stereo(), false}, Case {Set::stereo(), Set::create5point1(), false}})
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.input);
        layout.outputBuses.add(c.output);
        EXPECT_EQ(processor->isBusesLayoutSupported(layout), c.accepted)
            << c.input.getDescription() << " to " << c.output.getDescription();
    }
    // A layout with no input bus at all is a separate case from one whose input bus is disabled.
    juce::AudioProcessor::BusesLayout noInputBus;
    noInputBus.outputBuses.add(Set::stereo());
    EXPECT_FALSE(processor->isBusesLayoutSupported(noInputBus));
}

// A host that sets a slot value right after creating the instance, before its timer first pushes
// the rolled rack: the push leaves the host's value, and the next block takes it into the rack.
TEST(LauvrinHostParameters, AValueTheHostSetsBeforeTheFirstPushStays)
{
    const auto processor = makeProcessor();
    // No messages are pumped between creation and the host's change, so the first push is still
    // pending.
    processor->prepareToPlay(48000.0, 256);
    const float rolled = processor->rackCopy().slots[0].value[0];
    // The host's value is at least 0.4 from the rolled one: 0.5 gives 0.1, and 0.4 gives 0.9.
    const float host = rolled < 0.5f ? 0.9f : 0.1f;
    slotParameter(*processor, 0, 0).setValueNotifyingHost(host);
    // Shows that the value was set before the push. Had the push already run, the rest would not
    // test this order.
    ASSERT_TRUE(processor->needsSync.load());
    ASSERT_TRUE(pumpUntil([&] { return !processor->needsSync.load(); })); // the first push

    juce::AudioBuffer<float> buffer(2, 256);
    // A new AudioBuffer holds undefined samples until it is cleared.
    buffer.clear();
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);
    ASSERT_TRUE(pumpUntil([&] { return !processor->needsSync.load(); }));

    // Both are compared with the host's value and not with each other: had the push won, rack and
    // parameter would agree on the rolled value.
    EXPECT_EQ(processor->rackCopy().slots[0].value[0], host);
    EXPECT_EQ(slotParameter(*processor, 0, 0).getValue(), host);
}

} // namespace
