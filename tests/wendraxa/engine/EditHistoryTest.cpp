/*
 * Checks the processor's undo history, which works on whole snapshots of the parameters, not on
 * single changes. Once endEdit closes a gesture that changed something, undoList holds one more
 * entry, and undo and redo move entries between undoList and redoList while restoring the values.
 * Changes made outside an open edit add no entry, though a later undo still overwrites them. The
 * last test covers a separate matter: which control the processor reports as waiting to be
 * learned.
 */
#include "WendraxaForTests.h"

#include "wendraxa/engine/EditHistory.h"
#include "wendraxa/engine/FactoryPresets.h"
#include "wendraxa/engine/SoundActions.h"

#include <gtest/gtest.h>

namespace
{

using wnd::test::makeProcessor;
using wnd::test::plainOf;
using wnd::test::setPlain;

// One press-drag-release on a control: the editor opens an edit, the value moves in steps, the
// release closes it.
void drag(WendraxaProcessor& processor, const char* id, float from, float to)
{
    // Must come before the first step: a drag from 30 to 60 already sets 33.75 there, and undo has
    // to return to 30.
    processor.openEdit();
    for (int step = 1; step <= 8; ++step)
        setPlain(processor, id, from + (to - from) * static_cast<float>(step) / 8.0f);
    processor.endEdit();
}

// Gives normalised values in the processor's parameter order, freeze and forget included, so two
// results can be compared index by index.
std::vector<float> everyValue(WendraxaProcessor& processor)
{
    std::vector<float> values;
    for (const auto* parameter : processor.getParameters())
        values.push_back(parameter->getValue());
    return values;
}

TEST(WendraxaEditHistory, SnapshotsHoldEveryParameterButTheTwoMomentarySwitches)
{
    auto processor = makeProcessor();
    EXPECT_EQ(processor->snapshot().size(), 39u);
    // A null parameter is a valid question and counts as not undoable.
    EXPECT_FALSE(wnd::undoable(nullptr));
    int undoableCount = 0;
    for (const auto* parameter : processor->getParameters())
    {
        const auto id = dynamic_cast<const juce::RangedAudioParameter*>(parameter)->getParameterID();
        EXPECT_EQ(wnd::undoable(parameter), id != "freeze" && id != "forget") << id;
        undoableCount += wnd::undoable(parameter) ? 1 : 0;
    }
    EXPECT_EQ(undoableCount, 39);
}

TEST(WendraxaEditHistory, AGestureIsOneStepThatUndoAndRedoWalk)
{
    auto processor = makeProcessor();
    const auto before = everyValue(*processor);

    processor->openEdit();
    setPlain(*processor, "fog", 70.0f);
    processor->openEdit(); // a second press inside the same gesture keeps the first snapshot
    setPlain(*processor, "room", 12.0f);
    setPlain(*processor, "voices", 2.0f);
    processor->endEdit();
    const auto after = everyValue(*processor);
    // Three changed parameters and two openEdit calls still make one entry, since one endEdit
    // closed the gesture.
    ASSERT_EQ(processor->undoList.size(), 1u);

    processor->undo();
    EXPECT_EQ(everyValue(*processor), before);
    EXPECT_TRUE(processor->undoList.empty());
    EXPECT_EQ(processor->redoList.size(), 1u);

    processor->redo();
    EXPECT_EQ(everyValue(*processor), after);
    EXPECT_EQ(processor->undoList.size(), 1u);
    EXPECT_TRUE(processor->redoList.empty());
}

TEST(WendraxaEditHistory, AnEditThatChangesNothingLeavesNoTraceAndKeepsRedo)
{
    auto processor = makeProcessor();
    // Cheek has to stand at 40 before this drag: undo returns there, and the later drag from 40 to
    // 40 must count as no change.
    drag(*processor, "cheek", 40.0f, 90.0f);
    processor->undo();
    ASSERT_EQ(processor->redoList.size(), 1u);

    // A click that leaves the value where it was, and a drag that returns to its start.
    processor->openEdit();
    processor->endEdit();
    drag(*processor, "cheek", 40.0f, 40.0f);
    processor->endEdit(); // closing twice does nothing

    EXPECT_TRUE(processor->undoList.empty());
    EXPECT_EQ(processor->redoList.size(), 1u);
    processor->redo();
    EXPECT_FLOAT_EQ(plainOf(*processor, "cheek"), 90.0f);
}

// The steps run from 0 to 50.5 in halves. Edit 1 saved the state at 0, and edit 101 pushes it out,
// so the oldest state left is the one before edit 2, at 0.5.
TEST(WendraxaEditHistory, TheHundredAndFirstEditDropsTheOldestState)
{
    auto processor = makeProcessor();
    // 101 edits of fog, each to a new value.
    std::vector<float> steps;
    for (int i = 0; i <= 101; ++i)
        steps.push_back(0.5f * static_cast<float>(i));
    // Set outside an edit, so the starting value takes no place in the list of 100.
    setPlain(*processor, "fog", steps[0]);
    for (int i = 1; i <= 101; ++i)
        drag(*processor, "fog", steps[static_cast<size_t>(i - 1)], steps[static_cast<size_t>(i)]);
    EXPECT_EQ(processor->undoList.size(), 100u);

    // More undos than entries: the last 50 find an empty list and must leave the value alone.
    for (int i = 0; i < 150; ++i)
        processor->undo();
    EXPECT_TRUE(processor->undoList.empty());
    EXPECT_EQ(processor->redoList.size(), 100u);
    EXPECT_FLOAT_EQ(plainOf(*processor, "fog"), steps[1]); // the state before edit 1 is gone

    // Undo and redo only move entries: together they never hold more.
    for (int i = 0; i < 30; ++i)
        processor->redo();
    EXPECT_EQ(processor->undoList.size() + processor->redoList.size(), 100u);
}

TEST(WendraxaEditHistory, ANewEditAfterUndoClearsRedo)
{
    auto processor = makeProcessor();
    drag(*processor, "fog", 30.0f, 60.0f);
    drag(*processor, "fog", 60.0f, 80.0f);
    processor->undo();
    processor->undo();
    ASSERT_EQ(processor->redoList.size(), 2u);
    // The new edit touches another parameter, yet both fog entries must go, because each one is a
    // snapshot of everything.
    drag(*processor, "chatter", 25.0f, 5.0f);
    EXPECT_TRUE(processor->redoList.empty());
    EXPECT_EQ(processor->undoList.size(), 1u);
    // With the redo list empty this does nothing, so fog stays at the 30 that the two undos
    // reached.
    processor->redo();
    EXPECT_FLOAT_EQ(plainOf(*processor, "fog"), 30.0f);
}

// Undo puts back the whole snapshot taken when the shuffle drag opened, so mix goes from 90 to 40
// although no edit recorded that change.
TEST(WendraxaEditHistory, UndoRestoresAutomatedValuesAndLeavesFreezeAndForget)
{
    auto processor = makeProcessor();
    drag(*processor, "shuffle", 55.0f, 10.0f);
    // The host automates other parameters and the switches after the edit.
    setPlain(*processor, "mix", 90.0f);
    setPlain(*processor, "outputGain", -6.0f);
    setPlain(*processor, "freeze", 1.0f);
    setPlain(*processor, "forget", 1.0f);

    processor->undo();
    EXPECT_FLOAT_EQ(plainOf(*processor, "shuffle"), 55.0f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "mix"), 40.0f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "outputGain"), 0.0f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "freeze"), 1.0f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "forget"), 1.0f);
}

TEST(WendraxaEditHistory, UndoAndRedoWithEmptyListsDoNothing)
{
    auto processor = makeProcessor();
    setPlain(*processor, "fog", 12.0f);
    const auto before = everyValue(*processor);
    processor->undo();
    processor->redo();
    EXPECT_TRUE(processor->undoList.empty());
    EXPECT_TRUE(processor->redoList.empty());
    EXPECT_EQ(everyValue(*processor), before);
}

// Starting away from the defaults matters: a value that undo failed to restore could otherwise go
// unnoticed where the preset also uses the default.
TEST(WendraxaEditHistory, AFactoryPresetIsOneStepBackToEveryValue)
{
    auto processor = makeProcessor();
    // Move every undoable parameter away from its default first.
    juce::Random random(7);
    for (auto* parameter : processor->getParameters())
        if (wnd::undoable(parameter))
            parameter->setValueNotifyingHost(random.nextFloat());
    const auto before = processor->snapshot();

    // Visits programs 1, 10, 19 and 28, the last being the end of the table.
    for (int program = 1; program < 29; program += 9)
    {
        wnd::presets::chooseFactory(*processor, program);
        EXPECT_EQ(processor->getCurrentProgram(), program);
        ASSERT_EQ(processor->undoList.size(), 1u);
        processor->undo();
        EXPECT_EQ(processor->snapshot(), before) << "program " << program;
        // The undo just moved its entry here; clearing it starts the next round with both lists
        // empty.
        processor->redoList.clear();
    }
}

TEST(WendraxaEditHistory, StateLoadsAndHostProgramsLeaveTheHistoryAlone)
{
    auto processor = makeProcessor();
    drag(*processor, "fog", 30.0f, 60.0f);
    drag(*processor, "fog", 60.0f, 90.0f);
    processor->undo();
    juce::MemoryBlock state;
    // Saved after the undo, so the state holds fog at 60 while a redo entry for 90 is waiting.
    processor->getStateInformation(state);

    processor->setCurrentProgram(12);
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(processor->undoList.size(), 1u);
    EXPECT_EQ(processor->redoList.size(), 1u);
    processor->redo();
    EXPECT_FLOAT_EQ(plainOf(*processor, "fog"), 90.0f);
}

TEST(WendraxaEditHistory, LearningNamesTheFreezeNoteFirstThenTheArmedParameter)
{
    auto processor = makeProcessor();
    EXPECT_EQ(processor->getLearning(), "");

    processor->armControllerLearn("room");
    EXPECT_EQ(processor->getLearning(), "room");
    processor->armNoteLearn();
    EXPECT_EQ(processor->getLearning(), "freezeNote");
    processor->learnNote.store(false);
    EXPECT_EQ(processor->getLearning(), "room");

    // The note flag is already off, so only the target decides. With 39 undoable parameters plus
    // freeze and forget, 41 is the first position past the end.
    for (int position : { -1, 41, 1000 })
    {
        processor->learnTarget.store(position);
        EXPECT_EQ(processor->getLearning(), "") << position;
    }
}

} // namespace
