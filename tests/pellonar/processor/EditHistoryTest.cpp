/*
 * Drives a processor through begin, set and end calls and checks its undo and redo stacks. Each
 * test starts from a new processor, so the first undo step leads back to the default sound. The
 * tests fix when an edit counts as a step, how many steps are kept, what one step restores, and
 * what ends a redo path or the whole history. The last test covers the parameter access by id that
 * the edits rely on.
 */
#include "ProcessorForTests.h"
#include "StateBlobs.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{

using plntest::plainOf;

class EditHistory : public cskl::test::TempHomeTest
{
protected:
    std::unique_ptr<PellonarProcessor> processor = plntest::makeProcessor();

    // One editor gesture that sets a parameter.
    void edit(const char* id, float value)
    {
        processor->beginEdit();
        processor->setParameter(id, value);
        processor->endEdit();
    }
};

// A step needs a net change between begin and end: mix goes to 0.2 and back to 1.0, where it
// began, so nothing is added and the redo step from the earlier undo survives.
TEST_F(EditHistory, AnEditWithoutEffectAddsNoStepAndKeepsRedo)
{
    edit("tapeDrive", 0.9f);
    processor->undo();
    ASSERT_EQ(processor->redoStack.size(), 1u);

    processor->beginEdit();
    processor->setParameter("mix", 0.2f);
    processor->setParameter("mix", 1.0f);
    processor->endEdit();
    EXPECT_TRUE(processor->undoStack.empty());
    EXPECT_EQ(processor->redoStack.size(), 1u);
}

// The second begin does not move the starting point, and the first end closes the edit. The single
// undo therefore goes past 0.5 to the default 0.35.
TEST_F(EditHistory, NestedEditsMakeOneStepBackToTheFirstBegin)
{
    processor->beginEdit();
    processor->setParameter("echoRepeats", 0.5f);
    processor->beginEdit();
    processor->setParameter("echoRepeats", 0.9f);
    processor->endEdit();
    processor->endEdit(); // nothing open any more: nothing
    ASSERT_EQ(processor->undoStack.size(), 1u);
    processor->undo();
    EXPECT_FLOAT_EQ(plainOf(*processor, "echoRepeats"), 0.35f);
}

// With room for 100 steps, the 101st edit pushes out the step back to the default order. A hundred
// undos then walk from 101 down to 1, and one more undo neither changes the value nor adds to
// redo.
TEST_F(EditHistory, TheHundredAndFirstEditDropsTheOldestStep)
{
    for (int i = 1; i <= 101; ++i)
        edit("order", static_cast<float>(i));
    EXPECT_EQ(processor->undoStack.size(), 100u);
    for (int i = 0; i < 100; ++i)
        processor->undo();
    EXPECT_FLOAT_EQ(plainOf(*processor, "order"), 1.0f); // the state after the first edit
    processor->undo();
    EXPECT_FLOAT_EQ(plainOf(*processor, "order"), 1.0f);
    EXPECT_EQ(processor->redoStack.size(), 100u);
}

TEST_F(EditHistory, WhatMakesAStep)
{
    struct Case
    {
        const char* what;
        void (*change)(PellonarProcessor&);
        bool step;
    };
    const Case cases[] = {
        {"the shake button", [](PellonarProcessor& p) { p.setParameter("kick", 1.0f); }, false},
        {"a knob", [](PellonarProcessor& p) { p.setParameter("spaceMix", 0.7f); }, true},
        {"the preset name", [](PellonarProcessor& p) { p.presets.setCurrentName("Renamed"); }, true},
        {"the heard slot", [](PellonarProcessor& p) { p.presets.setActive(1); }, true},
        {"the auto-morph origin", [](PellonarProcessor& p) { p.setMorphOrigin(12.0); }, true},
        {"a setup parameter", [](PellonarProcessor& p) { p.setParameter("output", -4.0f); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new processor for each case keeps the expected stack size at exactly 0 or 1.
        const auto fresh = plntest::makeProcessor();
        fresh->beginEdit();
        c.change(*fresh);
        fresh->endEdit();
        EXPECT_EQ(fresh->undoStack.size(), c.step ? 1u : 0u);
    }
}

TEST_F(EditHistory, UndoAndRedoRestoreWholeStates)
{
    edit("tapeDrive", 0.9f);
    processor->beginEdit();
    processor->presets.loadFactory(43); // a pair load is one step
    processor->endEdit();
    processor->beginEdit();
    processor->presets.setActive(1); // so is an A/B switch
    processor->endEdit();
    const auto switched = processor->snapshot();
    ASSERT_EQ(processor->undoStack.size(), 3u);

    // Two undos take back the slot switch and then the pair load, leaving the first edit:
    // tapeDrive stays 0.9 while the second sound is gone again.
    processor->undo();
    EXPECT_EQ(processor->presets.getSlot(), 0);
    processor->undo();
    EXPECT_EQ(processor->presets.getCurrentName(), "Lucid Morning");
    EXPECT_EQ(processor->presets.getOther(), "");
    EXPECT_FLOAT_EQ(plainOf(*processor, "tapeDrive"), 0.9f);
    EXPECT_FALSE(processor->hasOther);
    EXPECT_FALSE(processor->engine.hold.load());

    processor->redo();
    processor->redo();
    EXPECT_EQ(processor->snapshot(), switched);
    EXPECT_TRUE(processor->hasOther);

    processor->undo();
    edit("mix", 0.5f); // a new edit after an undo ends the redo path
    EXPECT_TRUE(processor->redoStack.empty());
    processor->redo();
    EXPECT_FLOAT_EQ(plainOf(*processor, "mix"), 0.5f);
}

TEST_F(EditHistory, LoadingAStateStartsAFreshHistory)
{
    edit("tapeDrive", 0.9f);
    edit("tapeDrive", 0.1f);
    // One edit taken back out of two leaves a step on each stack, so the empty stacks below show
    // that the load cleared both.
    processor->undo();
    processor->beginEdit();
    processor->setParameter("mix", 0.3f);

    const auto blob = plntest::wrapState("<Pellonar><PARAM id=\"tapeDrive\" value=\"0.6\"/></Pellonar>");
    processor->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    processor->syncEdits();
    EXPECT_TRUE(processor->undoStack.empty());
    EXPECT_TRUE(processor->redoStack.empty());
    EXPECT_FALSE(processor->editOpen);
    processor->endEdit(); // the edit closed with the load: no step
    EXPECT_TRUE(processor->undoStack.empty());
}

TEST_F(EditHistory, ParameterAccessByIdInPlainUnits)
{
    processor->setParameter("echoTime", 7.0f);
    EXPECT_FLOAT_EQ(processor->getParameter("echoTime"), 7.0f);
    processor->setParameter("mix", 1.5f);
    EXPECT_FLOAT_EQ(processor->getParameter("mix"), 1.0f);
    processor->setParameter("morphSeconds", 12.0f);
    EXPECT_NEAR(processor->getParameter("morphSeconds"), 12.0f, 1e-4f);
    // A NaN is not stored: the reading is still the default 0.35.
    processor->setParameter("tapeDrive", std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(processor->getParameter("tapeDrive"), 0.35f);
    // An unknown id is ignored on writing and reads as 0.
    processor->setParameter("nothing", 1.0f);
    EXPECT_FLOAT_EQ(processor->getParameter("nothing"), 0.0f);
}

} // namespace
