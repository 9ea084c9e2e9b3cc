/*
 * Drives the processor with MIDI and checks controller learning and the freeze note. A learned
 * controller passes through two stages: processing a block updates ccMap and queues the value, and
 * applyMidi then sets the parameter and notifies the host, so the tests call it before reading a
 * value. The freeze note works without that tick: memory.frozen is read after a further block of
 * silence. In ccMap, learnTarget and freezeNote, -1 means nothing is assigned.
 */
#include "ProcessorRig.h"

#include <gtest/gtest.h>

namespace
{

using juce::MidiMessage;
using wnd::test::plainOf;
using wnd::test::ProcessorRig;

// Records the host notifications of one parameter, in order.
struct Notices final : juce::AudioProcessorListener
{
    // Registers itself for its own lifetime, so it has to be declared after the rig: it is then
    // destroyed first and can still remove itself from a living processor.
    Notices(juce::AudioProcessor& p, int watched) : processor(p), index(watched) { processor.addListener(this); }
    ~Notices() override { processor.removeListener(this); }
    // The index is the position in the layout, and the value is the position from 0 to 1, not the
    // plain value.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int i, float value) override
    {
        if (i == index)
            values.push_back(value);
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    juce::AudioProcessor& processor;
    int index;
    std::vector<float> values;
};

TEST(WendraxaMidiLearn, LearnedControllerSetsItsParameterOnTheNextTick)
{
    ProcessorRig rig;
    auto& p = *rig.processor;
    p.armControllerLearn("room");
    // The parameter's position in the layout: room is 29, fog is 27 and mix is 0. A reordered
    // layout changes these numbers.
    EXPECT_EQ(p.learnTarget.load(), 29);
    // The message that teaches the controller also counts as its first value: 127 takes room to
    // the top of its range, 20 s.
    rig.midi(MidiMessage::controllerEvent(3, 74, 127));
    EXPECT_EQ(p.ccMap[74].load(), 29);
    EXPECT_EQ(p.learnTarget.load(), -1);
    p.applyMidi();
    EXPECT_FLOAT_EQ(plainOf(p, "room"), 20.0f);

    // Learning the same parameter again moves it to the new controller.
    p.armControllerLearn("room");
    rig.midi(MidiMessage::controllerEvent(1, 1, 0));
    EXPECT_EQ(p.ccMap[74].load(), -1);
    EXPECT_EQ(p.ccMap[1].load(), 29);
    p.applyMidi();
    EXPECT_FLOAT_EQ(plainOf(p, "room"), 0.5f);

    // A controller learned for another parameter leaves the first one without a controller.
    p.armControllerLearn("fog");
    rig.midi(MidiMessage::controllerEvent(1, 1, 64));
    EXPECT_EQ(p.ccMap[1].load(), 27);
    p.applyMidi();
    // The tolerance leaves room for snapping: 64 / 127 = 0.5039 need not lie on fog's 0.1 step.
    EXPECT_NEAR(p.parameters.getParameter("fog")->getValue(), 64.0f / 127.0f, 1e-3f);
}

TEST(WendraxaMidiLearn, SwitchesTurnOnFromTheMiddleValue)
{
    ProcessorRig rig;
    auto& p = *rig.processor;
    p.armControllerLearn("limit");
    // 63 / 127 = 0.496 lies just under one half and 64 / 127 = 0.504 just over it. Limit is on by
    // default, so 63 shows that it is really switched off.
    rig.midi(MidiMessage::controllerEvent(1, 10, 63));
    p.applyMidi();
    EXPECT_EQ(plainOf(p, "limit"), 0.0f);
    rig.midi(MidiMessage::controllerEvent(1, 10, 64));
    p.applyMidi();
    EXPECT_EQ(plainOf(p, "limit"), 1.0f);
}

TEST(WendraxaMidiLearn, QueueKeepsTheFirstEntriesInOrder)
{
    ProcessorRig rig;
    auto& p = *rig.processor;
    p.ccMap[7].store(0); // mix
    Notices notices(p, 0);
    // A block without samples must still have its MIDI handled.
    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer midi;
    for (int i = 0; i < 600; ++i)
        midi.addEvent(MidiMessage::controllerEvent(1, 7, i % 128), 0);
    p.processBlock(empty, midi);
    EXPECT_TRUE(midi.isEmpty()) << "no MIDI leaves the plug-in";
    p.applyMidi();
    // JUCE's AbstractFifo holds one entry fewer than its size, so 511 is what a queue of 512 can
    // take. The last 89 of the 600 messages are dropped, and the last one kept is number 510 with
    // value 510 % 128 = 126.
    ASSERT_EQ(notices.values.size(), 511u);
    for (size_t i = 0; i < notices.values.size(); ++i)
        ASSERT_FLOAT_EQ(notices.values[i], static_cast<float>(i % 128) / 127.0f) << i;
}

TEST(WendraxaMidiLearn, UnmappedControllersChangeNothing)
{
    ProcessorRig rig;
    auto& p = *rig.processor;
    Notices notices(p, 0);
    // Nothing is armed and the map is empty, so none of the 128 controllers may assign itself.
    for (int c = 0; c < 128; ++c)
        rig.midi(MidiMessage::controllerEvent(1, c, 100));
    p.applyMidi();
    EXPECT_TRUE(notices.values.empty());
    for (auto& entry : p.ccMap)
        EXPECT_EQ(entry.load(), -1);
    EXPECT_EQ(p.ccFifo.getNumReady(), 0);
}

TEST(WendraxaFreezeNote, LearnedNoteFreezesWhileHeld)
{
    ProcessorRig rig;
    auto& p = *rig.processor;
    p.armNoteLearn();
    rig.midi(MidiMessage::noteOn(2, 60, static_cast<juce::uint8>(0)));
    EXPECT_TRUE(p.learnNote.load()) << "a velocity-0 note-on learns nothing";
    // Learned on channel 5 but released below on channel 1: the note counts whatever its channel.
    // The note that teaches also freezes straight away, without being played again.
    rig.midi(MidiMessage::noteOn(5, 60, static_cast<juce::uint8>(100)));
    EXPECT_EQ(p.freezeNote.load(), 60);
    rig.silence(512);
    EXPECT_TRUE(p.memory.frozen.load());

    rig.midi(MidiMessage::noteOff(1, 60));
    rig.silence(512);
    EXPECT_FALSE(p.memory.frozen.load());

    // Released by a velocity-0 note-on too.
    rig.midi(MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(90)));
    rig.silence(512);
    EXPECT_TRUE(p.memory.frozen.load());
    rig.midi(MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(0)));
    rig.silence(512);
    EXPECT_FALSE(p.memory.frozen.load());
}

TEST(WendraxaFreezeNote, StoppingNoteLearningKeepsAnArmedControllerWhichStillLearns)
{
    ProcessorRig rig;
    auto& p = *rig.processor;
    p.armControllerLearn("fog");
    p.armNoteLearn();
    // Both kinds of learning can be armed at once, and cancelling the note must leave the
    // controller's target in place.
    p.cancelNoteLearn();
    EXPECT_FALSE(p.learnNote.load());
    EXPECT_EQ(p.getLearning(), "fog");

    // The note that follows is not learned; the controller that follows is.
    rig.midi(MidiMessage::noteOn(1, 64, static_cast<juce::uint8>(100)));
    EXPECT_EQ(p.freezeNote.load(), -1);
    rig.midi(MidiMessage::controllerEvent(1, 21, 64));
    EXPECT_EQ(p.getLearning(), "");
    // Looked up by ID through the map, so this test does not depend on fog's position.
    const int fog = p.ccMap[21].load();
    ASSERT_GE(fog, 0);
    EXPECT_EQ(dynamic_cast<juce::RangedAudioParameter*>(p.getParameters()[fog])->getParameterID(), "fog");
}

// Regression: a freeze note forgotten (or replaced by a state) while held kept the memory
// frozen until the next preparation, as no note-off could ever end it.
TEST(WendraxaFreezeNote, ForgettingTheHeldNoteReleasesTheFreeze)
{
    ProcessorRig rig;
    auto& p = *rig.processor;
    // Assigned directly, as a restored state might do, so that the test does not depend on
    // learning.
    p.freezeNote.store(48);
    rig.midi(MidiMessage::noteOn(1, 48, static_cast<juce::uint8>(100)));
    rig.silence(512);
    ASSERT_TRUE(p.memory.frozen.load());
    // The note is still held and no note-off follows, so forgetting it has to end the freeze by
    // itself.
    p.forgetFreezeNote();
    rig.silence(512);
    EXPECT_FALSE(p.memory.frozen.load());
}

} // namespace
