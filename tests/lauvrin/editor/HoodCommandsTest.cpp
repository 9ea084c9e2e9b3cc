// The hood's commands: reordering by the grips, adding an effect, unlock all, undo and redo, and
// the roll settings, each with its undo steps (or none) and its effect on the sound's state.
#include "HoodRig.h"
#include "support/HostThread.h"

#include <thread>

namespace lvrtest
{
namespace
{
using CommandsTest = HoodTest;

// Reads only the first numSlots entries, since slots past that count are not part of the live
// rack. Comparing the returned vector checks length and order at once.
std::vector<int> typesOf (const lauvrin::Rack& rack)
{
    std::vector<int> types;
    for (int s = 0; s < rack.numSlots; ++s)
        types.push_back (rack.slots[s].type);
    return types;
}

TEST_F (CommandsTest, DraggingARowByItsGripReordersTheRackInOneUndoStep)
{
    // Four different types, so that every order of them can be told apart by type alone.
    const int a = fx::drive, b = fx::delay, c = fx::reverb, d = fx::filter;
    struct Case
    {
        int from, to;
        std::vector<int> result;
    };
    // The target is the row's final index after the move, not a gap between rows: taking a from 0
    // to 2 lets b and c close up and gives b, c, a, d; taking d from 3 to 1 pushes b and c down.
    for (const auto& move : { Case { 0, 2, { b, c, a, d } }, Case { 3, 1, { a, d, b, c } } })
    {
        use (rackOf ({ a, b, c, d }));
        const auto before = processor->rackCopy();
        // Both counters are read after use(), so whatever loading the rack adds to them stays out
        // of the differences checked below.
        const int undo = processor->undoCount();
        const int types = processor->commitMarks().types;

        auto& grip = row (move.from);
        const juce::Point<float> start (10.0f, 28.0f);
        grip.mouseDown (uitest::mouseAt (grip, start));
        // Rows are 56 px apart, so the pointer travels 56 px per index: 0 to 2 is +112 (y 28 to
        // 140), 3 to 1 is -112 (y 28 to -84, above the grip's own row).
        const auto end = start.translated (0.0f, 56.0f * static_cast<float> (move.to - move.from));
        grip.mouseDrag (uitest::mouseAt (grip, end, {}, 1, start));
        // Checked before the button is released: the drag alone must settle the target.
        EXPECT_EQ (hood().dropIndex, move.to);
        grip.mouseUp (uitest::mouseAt (grip, end, {}, 1, start));

        const auto after = processor->rackCopy();
        EXPECT_EQ (typesOf (after), move.result);
        EXPECT_EQ (after.slots[move.to].uid, before.slots[move.from].uid) << "uids move with their slots";
        EXPECT_EQ (processor->undoCount(), undo + 1);
        EXPECT_EQ (processor->commitMarks().types, types + 1);
        // A reorder commits with a glide of 0.05, while the undo further down commits with 0.15,
        // so the two values tell which kind of change came last.
        EXPECT_FLOAT_EQ (processor->commitMarks().glide, 0.05f);
        EXPECT_EQ (hood().dragIndex, -1);
        // Row components stay tied to their index. After the drop row i is back at its own place
        // (99, 155, 211, 267) and it is the slots behind the rows that have moved.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (row (i).getY(), 99 + 56 * i);

        hood().undo();
        EXPECT_EQ (typesOf (processor->rackCopy()), typesOf (before));
        EXPECT_FLOAT_EQ (processor->commitMarks().glide, 0.15f);
    }
}

TEST_F (CommandsTest, ADropInPlaceOrOutsideTheLiveRackChangesNothing)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb, fx::filter }));
    const int undo = processor->undoCount();
    // The version is watched besides the undo count, because a rack rewritten with the same
    // contents would leave the types equal and still count as a change.
    const int version = processor->rackVersion.load();
    auto& grip = row (2);
    grip.mouseDown (uitest::mouseAt (grip, { 10.0f, 28.0f }));
    grip.mouseUp (uitest::mouseAt (grip, { 10.0f, 28.0f }));
    EXPECT_EQ (processor->undoCount(), undo);
    EXPECT_EQ (processor->rackVersion.load(), version);

    // The rack shrinks during a drag to the last row.
    grip.mouseDown (uitest::mouseAt (grip, { 10.0f, 28.0f }));
    // One row down from row 2 aims at index 3, the last of four. The rack loaded next has only
    // indices 0 to 2, so that target no longer exists when the button is released.
    grip.mouseDrag (uitest::mouseAt (grip, { 10.0f, 28.0f + 56.0f }, {}, 1, { 10.0f, 28.0f }));
    use (rackOf ({ fx::drive, fx::delay, fx::reverb }));
    // Taken after the smaller rack is loaded, so that only a step made by the drop itself could
    // raise it.
    const int shrunk = processor->undoCount();
    grip.mouseUp (uitest::mouseAt (grip, { 10.0f, 28.0f + 56.0f }, {}, 1, { 10.0f, 28.0f }));
    EXPECT_EQ (processor->undoCount(), shrunk);
    EXPECT_EQ (typesOf (processor->rackCopy()), (std::vector<int> { fx::drive, fx::delay, fx::reverb }));
}

TEST_F (CommandsTest, AddingAtFiveGivesSixAndTurnsTheAddButtonOff)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb, fx::filter, fx::comb }));
    EXPECT_TRUE (hood().addButton.isEnabled());
    const int undo = processor->undoCount();
    // addEffect takes the type plus one, in the way of menu results, where JUCE gives 0 for a menu
    // closed without a choice.
    hood().addEffect (fx::delay + 1);
    const auto rack = processor->rackCopy();
    ASSERT_EQ (rack.numSlots, 6);
    EXPECT_EQ (rack.slots[5].type, fx::delay);
    // The starting variant depends on the type: a new delay gets 3, while the tape added in the
    // next test gets 0. The four values start at the middle.
    EXPECT_EQ (rack.slots[5].variant, 3);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ (rack.slots[5].value[p], 0.5f);
    EXPECT_NE (rack.slots[5].uid, 0);
    EXPECT_GE (rack.slots[5].colour, 0);
    EXPECT_EQ (processor->undoCount(), undo + 1);
    EXPECT_FALSE (hood().addButton.isEnabled());
    // The button keeps its place below the last row even when off: 99 + 56 * 6 = 435.
    EXPECT_EQ (hood().addButton.getY(), 435);

    // Nothing more fits.
    hood().addEffect (fx::tape + 1);
    EXPECT_EQ (processor->rackCopy().numSlots, 6);
    EXPECT_EQ (processor->undoCount(), undo + 1);
}

TEST_F (CommandsTest, AThirdReverbIsRefusedAndOffInTheAddMenu)
{
    use (rackOf ({ fx::drive, fx::reverb, fx::reverb }));
    const int undo = processor->undoCount();
    hood().addEffect (fx::reverb + 1);
    EXPECT_EQ (processor->rackCopy().numSlots, 3);
    EXPECT_EQ (processor->undoCount(), undo);
    // A tape still goes in, so the refusal above came from the limit of two per type and not from
    // a full rack.
    hood().addEffect (fx::tape + 1);
    EXPECT_EQ (processor->rackCopy().numSlots, 4);
    EXPECT_EQ (processor->rackCopy().slots[3].variant, 0);
    // Neither 0 (nothing chosen) nor 17 (which would be type 16) may add a slot.
    hood().addEffect (0);
    hood().addEffect (17);
    EXPECT_EQ (processor->rackCopy().numSlots, 4);

    // The menu as the add button opens it.
    hood().showAddMenu();
    // JUCE returns true here only if a menu was open, so this proves that showAddMenu opened one,
    // and also closes it before the test goes on.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    const auto rack = processor->rackCopy();
    // The lines come from a menu built here with its own copy of the rule, not from the one just
    // closed. With four slots there is room, so only the count per type matters: two reverbs turn
    // Reverb off, one drive leaves Drive on.
    const auto lines = uitest::menuLines (lauvrin::ui::effectMenu (editor->getLookAndFeel(), -1, [&rack] (int t)
    {
        int count = 0;
        for (int s = 0; s < rack.numSlots; ++s)
            count += rack.slots[s].type == t ? 1 : 0;
        return rack.numSlots == 0 || (rack.numSlots <= 5 && count < 2);
    }));
    EXPECT_TRUE (lines.contains ("7 Reverb (off)"));
    EXPECT_TRUE (lines.contains ("1 Drive"));
}

TEST_F (CommandsTest, UnlockAllOnceMakesOneStepThenNothing)
{
    auto rack = rackOf ({ fx::drive, fx::delay, fx::reverb });
    // A single locked value, with no effect locked as a whole, is enough to turn the button on.
    rack.slots[1].lock[3] = true;
    use (rack);
    EXPECT_TRUE (hood().unlockButton.isEnabled());
    const int undo = processor->undoCount();
    const auto& button = hood().unlockButton;
    click (hood().unlockButton, { 10.0f, 10.0f });
    EXPECT_FALSE (processor->rackCopy().slots[1].lock[3]);
    EXPECT_EQ (processor->undoCount(), undo + 1);
    EXPECT_FALSE (button.isEnabled());
    const int version = processor->rackVersion.load();
    // Called directly, because the button is off by now: the command itself must do nothing when
    // no lock is left.
    hood().unlockAll();
    EXPECT_EQ (processor->undoCount(), undo + 1);
    EXPECT_EQ (processor->rackVersion.load(), version);
}

TEST_F (CommandsTest, GlideAndTailFollowTheirSlidersWithoutAnUndoStepOrAModifiedSound)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb }));
    const int undo = processor->undoCount();
    const int version = processor->rackVersion.load();
    auto& h = hood();
    // The slider position runs on a log scale from 0.05 to 6 s: 0.05 * 120^0.5 = 0.5477, shown as
    // 0.55 s. The tail runs from 0.1 to 10 s, so its middle is 0.1 * 100^0.5 = 1.0.
    h.setGlide (0.5f);
    EXPECT_NEAR (processor->settingsCopy().glide, 0.5477f, 0.0005f);
    EXPECT_EQ (h.glideSlider.valueText, "0.55 s");
    h.setGlide (1.0f);
    EXPECT_FLOAT_EQ (processor->settingsCopy().glide, 6.0f);
    EXPECT_EQ (h.glideSlider.valueText, "6.0 s");
    h.setTail (0.5f);
    EXPECT_NEAR (processor->settingsCopy().tail, 1.0f, 1.0e-5f);
    EXPECT_EQ (h.tailSlider.valueText, "1.0 s");

    // Through the slider itself, at its middle.
    auto& tail = h.tailSlider;
    // The track is inset by 6 px at both ends, hence the width less 12; half of it past the inset
    // is position 0.5.
    click (tail, { 6.0f + 0.5f * static_cast<float> (tail.getWidth() - 12), 30.0f });
    EXPECT_EQ (h.tailSlider.valueText, "1.0 s");

    click (h.keepOrderButton, { 5.0f, 5.0f });
    EXPECT_TRUE (processor->settingsCopy().keepOrder);
    EXPECT_TRUE (h.keepOrderButton.on);
    click (h.keepOrderButton, { 5.0f, 5.0f });
    EXPECT_FALSE (processor->settingsCopy().keepOrder);
    // The four heat buttons exclude one another: choosing 3 must turn 0 off.
    click (*h.heatButtons[3], { 5.0f, 5.0f });
    EXPECT_EQ (processor->settingsCopy().heatMode, 3);
    EXPECT_TRUE (h.heatButtons[3]->on);
    EXPECT_FALSE (h.heatButtons[0]->on);
    // Both of these start on, unlike keepOrder, so one click turns them off.
    click (h.keepFxButton, { 5.0f, 5.0f });
    click (h.keepValuesButton, { 5.0f, 5.0f });
    EXPECT_FALSE (processor->settingsCopy().keepLockedFx);
    EXPECT_FALSE (processor->settingsCopy().keepLockedValues);

    EXPECT_EQ (processor->undoCount(), undo);
    EXPECT_FALSE (processor->modified.load());
    EXPECT_EQ (processor->rackVersion.load(), version);

    // Every writer keeps the settings in range.
    processor->editSettings ([] (lauvrin::Settings& s) { s.heatMode = 9; s.glide = 100.0f; s.tail = std::nanf (""); });
    // Out of range numbers go to the nearest end (9 to 3, 100 to 6). A NaN has no nearest end, so
    // the tail becomes 4.0 rather than keeping the 1.0 s set before.
    EXPECT_EQ (processor->settingsCopy().heatMode, 3);
    EXPECT_FLOAT_EQ (processor->settingsCopy().glide, 6.0f);
    EXPECT_FLOAT_EQ (processor->settingsCopy().tail, 4.0f);
}

TEST_F (CommandsTest, UndoRightAfterARestoreElsewhereOnlyEmptiesTheHistory)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb }));
    row (0).toggleEffectLock();
    row (1).toggleEffectLock();
    // Two steps and one undo leave an entry on both the undo and the redo side, so the restore
    // finds both filled.
    hood().undo();
    const auto state = saved (*processor);
    cskl::test::onAHostThread ([&] { load (*processor, state); });
    const auto rack = processor->rackCopy();
    // The remaining step belongs to the rack before the restore. Applying it would overwrite the
    // restored sound, so this undo must drop the history and leave the rack alone.
    hood().undo();
    EXPECT_TRUE (sameSound (processor->rackCopy(), rack));
    EXPECT_EQ (processor->undoCount(), 0);
    EXPECT_EQ (processor->redoCount(), 0);
    hood().redo();
    EXPECT_TRUE (sameSound (processor->rackCopy(), rack));
}

TEST_F (CommandsTest, UndoAndRedoButtonsStepThroughTheHistory)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb }));
    row (0).toggleEffectLock();
    EXPECT_TRUE (processor->rackCopy().slots[0].locked);
    click (hood().undoButton, { 16.0f, 16.0f });
    EXPECT_FALSE (processor->rackCopy().slots[0].locked);
    EXPECT_TRUE (hood().redoButton.isEnabled());
    click (hood().redoButton, { 16.0f, 16.0f });
    EXPECT_TRUE (processor->rackCopy().slots[0].locked);
    EXPECT_FALSE (hood().redoButton.isEnabled());
}
} // namespace
} // namespace lvrtest
