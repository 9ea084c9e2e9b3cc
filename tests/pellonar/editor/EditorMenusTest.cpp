// The editor menu with its "as before" memories, the A/B and auto-morph menus of the morph
// slider and the module menu of a plate: their items, and what each choice does as one undo step.
#include "EditorRig.h"

#include "pellonar/engine/ChainOrder.h"

namespace
{
using plntest::EditorTest;
using plntest::menuLines;

// Adds chain and switch helpers to the editor rig. Menus are compared as text lines of id, label
// and state, and a choice is made by passing its id to the matching result method, so no popup has
// to open. Changes made through set() add no undo step, which lets the tests count only the steps
// that the menus make.
class EditorMenus : public EditorTest
{
protected:
    // The whole order is packed into one number kept in a float parameter, hence the rounding.
    int orderCode() { return juce::roundToInt (value ("order")); }
    void allSwitches (bool on)
    {
        for (int m = 0; m < 8; ++m)
            set (PellonarProcessor::onId (m), on ? 1.0f : 0.0f);
    }
    // The module at each chain position.
    std::array<int, 8> chainOrder()
    {
        std::array<int, 8> order {};
        pln::law::decodeOrder (orderCode(), order);
        return order;
    }
};

TEST_F (EditorMenus, TheEditorMenuShowsUndoAccidentsAndTheToggles)
{
    // In the usual order with every module on there is nothing for these two items to do, so both
    // must be greyed out, as are undo and redo while the history is empty.
    set ("order", (float) pln::law::defaultOrder());
    allSwitches (true);
    editor->refresh();
    EXPECT_EQ (menuLines (editor->createEditorMenu()),
               juce::StringArray ({ "60 Undo (off)", "61 Redo (off)", "# Accidents", "10 Never (ticked)", "11 Rare (with Kaputt)",
                                    "12 Often (with Kaputt)", "-", "20 Chain in the usual order (off)", "21 All modules on (off)",
                                    "22 All modules off" }));

    editor->editorMenuResult (11);
    EXPECT_EQ (value ("accidents"), 1.0f);
    EXPECT_EQ (processor->undoStack.size(), 1u);
    set ("accidents", 1.0f);
    const auto lines = menuLines (editor->createEditorMenu());
    EXPECT_TRUE (lines.contains ("60 Undo"));
    EXPECT_TRUE (lines.contains ("11 Rare (with Kaputt) (ticked)"));

    // JUCE reports 0 when a menu is closed without a choice.
    editor->editorMenuResult (0);
    EXPECT_EQ (processor->undoStack.size(), 1u); // dismissed: no step
    // Undo takes accidents back from 1 to 0 and so makes redo available.
    editor->editorMenuResult (60);
    EXPECT_EQ (value ("accidents"), 0.0f);
    EXPECT_TRUE (menuLines (editor->createEditorMenu()).contains ("61 Redo")) << menuLines (editor->createEditorMenu()).joinIntoString ("|");
}

TEST_F (EditorMenus, TheChainToggleRemembersTheOrderUntilItIsChanged)
{
    // Any code other than the usual order will do; this one has to come back unchanged later.
    set ("order", 5000.0f);
    editor->editorMenuResult (PellonarEditor::chainItem);
    EXPECT_EQ (orderCode(), pln::law::defaultOrder());
    EXPECT_TRUE (menuLines (editor->createEditorMenu()).contains ("20 Chain as before")) << menuLines (editor->createEditorMenu()).joinIntoString ("|");
    // The choice came through the menu, so the button beside it catches up at the refresh.
    editor->refresh();
    EXPECT_EQ (editor->usualOrderButton.getButtonText(), "as before");
    EXPECT_TRUE (editor->usualOrderButton.getToggleState());

    // The second use restores the remembered 5000, and the button's text changes without a
    // refresh.
    editor->usualOrderButton.onClick();
    EXPECT_EQ (orderCode(), 5000);
    EXPECT_EQ (editor->usualOrderButton.getButtonText(), "usual order");

    // Moving a module after the reset forgets the memory.
    editor->toggleUsualOrder();
    // The order is now neither the usual one nor the remembered one, so going back to 5000 would
    // discard this change; the memory is dropped instead.
    set ("order", 17.0f);
    editor->refresh();
    EXPECT_EQ (editor->usualOrderButton.getButtonText(), "usual order");
    EXPECT_TRUE (menuLines (editor->createEditorMenu()).contains ("20 Chain in the usual order")) << menuLines (editor->createEditorMenu()).joinIntoString ("|");
    EXPECT_EQ (processor->undoStack.size(), 1u); // the menu choice; button clicks come with the mouse
}

TEST_F (EditorMenus, TheModuleMemoriesBelongToTheirSlot)
{
    // A second sound in slot B, so that A and B can be switched.
    processor->presets.setSlots (0, processor->presets.toText());
    // Taken before the toggle, to compare with what the second toggle brings back.
    const auto before = processor->currentSettings();

    // Switches everything on in slot A and remembers the earlier switches for that slot.
    editor->toggleAll (true);
    EXPECT_TRUE (editor->allAre (true));
    EXPECT_TRUE (menuLines (editor->createEditorMenu()).contains ("21 All modules as before")) << menuLines (editor->createEditorMenu()).joinIntoString ("|");

    editor->abMenuResult (2); // switch to B, the fader at B's end
    editor->refresh();
    // B was copied before the toggle, so it still has modules off and no memory: the item offers
    // "on", not "as before".
    EXPECT_TRUE (menuLines (editor->createEditorMenu()).contains ("21 All modules on")) << menuLines (editor->createEditorMenu()).joinIntoString ("|");
    EXPECT_EQ (editor->allOnButton.getButtonText(), "all on");

    // Back in A its memory must have survived the trip to B.
    editor->abMenuResult (2);
    editor->refresh();
    EXPECT_TRUE (menuLines (editor->createEditorMenu()).contains ("21 All modules as before")) << menuLines (editor->createEditorMenu()).joinIntoString ("|");
    editor->toggleAll (true);
    const auto after = processor->currentSettings();
    // The filter is off in the starting sound, so the toggle changed it and the memory has to
    // switch it off again.
    EXPECT_EQ (after.filterOn, before.filterOn);
    EXPECT_EQ (after.rotorOn, before.rotorOn);

    allSwitches (false);
    editor->refresh();
    EXPECT_TRUE (menuLines (editor->createEditorMenu()).contains ("22 All modules off (off)")) << menuLines (editor->createEditorMenu()).joinIntoString ("|");
}

TEST_F (EditorMenus, TheABMenuCopiesOrSwitchesTheSound)
{
    EXPECT_EQ (menuLines (editor->createABMenu()), juce::StringArray ({ "1 Copy A to B", "2 Switch to B" }));
    set ("kaputt", 0.6f);
    // Copies A's 0.6 to the other slot; A itself then moves to 0.2, so the two sounds differ
    // before the switch.
    editor->abMenuResult (1);
    EXPECT_TRUE (processor->hasOther);
    EXPECT_NEAR (processor->otherSettings.kaputt, 0.6f, 1e-5f);

    set ("kaputt", 0.2f);
    editor->abMenuResult (2);
    EXPECT_EQ (processor->presets.getSlot(), 1);
    // The morph slider follows the switch to B's end, or the controls would show B while the morph
    // still stood at A.
    EXPECT_EQ (value ("morph"), 1.0f);
    EXPECT_NEAR (value ("kaputt"), 0.6f, 1e-5f);
    EXPECT_EQ (menuLines (editor->createABMenu()), juce::StringArray ({ "1 Copy B to A", "2 Switch to A" }));
    // One step for the copy and one for the switch; the two set() calls add none.
    EXPECT_EQ (processor->undoStack.size(), 2u);

    editor->abMenuResult (0);
    EXPECT_EQ (processor->undoStack.size(), 2u);
}

TEST_F (EditorMenus, TheAutoMenuFindsTheNearestBarLine)
{
    const struct
    {
        double ppq;
        bool barStartKnown;
        double barStart;
        // Expected result with bars of 4 beats: the bar start plus a whole number of bars,
        // rounded. From 4.0, ppq 5.1 is 0.275 of a bar on and stays at 4, while 6.2 is 0.55 on and
        // goes to 8. Without a known bar start the count begins at 0: 6.0 is 1.5 bars and rounds
        // up to 8, 5.9 rounds down to 4.
        double nearest;
    } cases[] = { { 5.1, true, 4.0, 4.0 }, { 6.2, true, 4.0, 8.0 }, { 6.0, false, 0.0, 8.0 }, { 5.9, false, 0.0, 4.0 } };
    for (const auto& c : cases)
    {
        readout().ppqKnown.store (true);
        readout().hostPpq.store (c.ppq);
        readout().barStartKnown.store (c.barStartKnown);
        readout().hostBarStartPpq.store (c.barStart);
        EXPECT_EQ (editor->autoPlace().nearestBar, c.nearest) << c.ppq;
    }

    readout().hostPpq.store (5.1);
    readout().barStartKnown.store (true);
    readout().hostBarStartPpq.store (4.0);
    // Read once when the menu opens and handed back with the choice, so "here" means the bar the
    // menu named even if the host has played on. Beat 4.0 is bar 2, as bars count from 1.
    const auto place = editor->autoPlace();
    EXPECT_EQ (menuLines (editor->createAutoMenu (place)),
               juce::StringArray ({ "# Auto: sound A at bar 1", "1 Sound A starts here (bar 2)", "2 Sound B starts here (bar 2)", "-",
                                    "3 One bar later (bar 2)", "4 One bar earlier (bar 0)", "5 One beat later (bar 1, beat 2)",
                                    "6 One beat earlier (bar 0, beat 4)", "-", "7 Sound A at bar 1 (no offset) (ticked)" }));

    const auto& origin = processor->engine.autoOrigin;
    // The origin is the beat where sound A starts. Item 1 puts it at the bar line, 4.0; the moves
    // after it add up from there: a bar later 8, a beat earlier 7, a bar earlier 3, a beat later
    // 4.
    editor->autoMenuResult (1, place);
    EXPECT_EQ (origin.load(), 4.0);
    EXPECT_FALSE (menuLines (editor->createAutoMenu (place)).contains ("7 Sound A at bar 1 (no offset) (ticked)"));
    editor->autoMenuResult (3, place);
    EXPECT_EQ (origin.load(), 8.0);
    editor->autoMenuResult (6, place);
    EXPECT_EQ (origin.load(), 7.0);
    editor->autoMenuResult (4, place);
    EXPECT_EQ (origin.load(), 3.0);
    editor->autoMenuResult (5, place);
    EXPECT_EQ (origin.load(), 4.0);

    // Sound B at the bar line: A starts one glide earlier (two bars at 120 bpm in 4/4 = 8 beats).
    set ("morphSync", 0.0f);
    set ("morphBars", 3.0f);
    // Gives -4, so an origin before the song's start is allowed.
    editor->autoMenuResult (2, place);
    EXPECT_NEAR (origin.load(), 4.0 - 8.0, 1e-9);
    // In seconds: 3 s at 120 bpm are 6 beats.
    set ("morphSync", 1.0f);
    set ("morphSeconds", 3.0f);
    // Gives -2, counted from the bar line at 4 and not from the -4 left by the previous choice.
    editor->autoMenuResult (2, place);
    EXPECT_NEAR (origin.load(), 4.0 - 6.0, 1e-6);

    const auto steps = processor->undoStack.size();
    editor->autoMenuResult (0, place);
    EXPECT_EQ (processor->undoStack.size(), steps);
    // Clears the offset, as one undo step; the dismissal above added none.
    editor->autoMenuResult (7, place);
    EXPECT_EQ (origin.load(), 0.0);
    EXPECT_EQ (processor->undoStack.size(), steps + 1);
}

TEST_F (EditorMenus, TheModuleMenuSwitchesPicksAndMovesAsOneStepEach)
{
    set ("order", (float) pln::law::defaultOrder()); // tape, squash, filter, phase, rotor, echo, space, pan
    // Tape stands first in the chain, so it cannot move left; the last module, checked further
    // down, cannot move right.
    EXPECT_EQ (menuLines (editor->createModuleMenu (0)),
               juce::StringArray ({ "# Tape", "1 Switch off", "-", "40 Move left in the chain (off)", "41 Move right in the chain" }));
    EXPECT_EQ (menuLines (editor->createModuleMenu (2)),
               juce::StringArray ({ "# Phaser", "1 Switch off", "-", "10 Phaser (six stages) (ticked)", "11 Flanger", "-",
                                    "40 Move left in the chain", "41 Move right in the chain" }));
    // The sweep items are 20 plus the parameter's value, so 2 ticks item 22 and choosing 26 later
    // stores 6.
    set ("filterRate", 2.0f);
    EXPECT_EQ (menuLines (editor->createModuleMenu (3)),
               juce::StringArray ({ "# Filter", "1 Switch on", "# Sweep (Move to the right)", "20 Once in 1/4 bar",
                                    "21 Once in 1/2 bar", "22 Once in 1 bar (ticked)", "23 Once in 2 bars", "24 Once in 4 bars",
                                    "25 Once in 8 bars", "26 Once in 16 bars", "27 Once in 32 bars", "-",
                                    "40 Move left in the chain", "41 Move right in the chain" }));
    EXPECT_EQ (menuLines (editor->createModuleMenu (4)),
               juce::StringArray ({ "# Echo", "1 Switch off", "-", "30 Ping-Pong (ticked)", "31 Autopan", "32 Mono", "-",
                                    "40 Move left in the chain", "41 Move right in the chain" }));
    EXPECT_TRUE (menuLines (editor->createModuleMenu (6)).contains ("41 Move right in the chain (off)"));

    // "Switch off" as read at opening, even when the switch changed meanwhile.
    set ("tapeOn", 0.0f);
    // The arguments are the chosen id, the module, whether it was on when the menu opened, and its
    // place in the chain then. The switch goes to the opposite of that remembered state, so a
    // module that has gone off meanwhile is not switched back on.
    editor->moduleMenuResult (1, 0, true, 0);
    EXPECT_EQ (value ("tapeOn"), 0.0f);
    EXPECT_TRUE (processor->undoStack.empty()); // nothing changed, no step

    editor->moduleMenuResult (11, 2, true, 3);
    EXPECT_EQ (value ("phaseType"), 1.0f);
    editor->moduleMenuResult (26, 3, false, 2);
    EXPECT_EQ (value ("filterRate"), 6.0f);
    // Item 32 stores 32 - 30 = 2, the third stereo mode.
    editor->moduleMenuResult (32, 4, true, 5);
    EXPECT_EQ (value ("echoStereo"), 2.0f);
    // Module 7 trades places with its left neighbour: positions 3 and 4 held 2 and 7 and now hold
    // 7 and 2.
    editor->moduleMenuResult (40, 7, false, 4); // rotor one place left
    EXPECT_EQ (chainOrder(), (std::array<int, 8> { 0, 1, 3, 7, 2, 4, 5, 6 }));
    editor->moduleMenuResult (41, 0, true, 0); // tape one place right
    EXPECT_EQ (chainOrder(), (std::array<int, 8> { 1, 0, 3, 7, 2, 4, 5, 6 }));
    // Five choices changed something: phaser type, sweep rate, echo stereo and two moves.
    EXPECT_EQ (processor->undoStack.size(), 5u);

    editor->moduleMenuResult (0, 0, true, 1);
    EXPECT_EQ (processor->undoStack.size(), 5u);
}
} // namespace
