// The editor's preset menu and actions: what the menu lists, what each choice does to the sound,
// the box and the host, stepping, saving, deleting and showing the folder.
#include "EditorRig.h"
#include "support/DesktopWindow.h"
#include "ParameterValues.h"

#include <sys/stat.h>

using editortest::EditorTest;

namespace
{
// Built with fromUTF8 because juce::String's constructor from a plain char pointer expects ASCII.
const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

// The part of the menu that is the same in each listing test. "# " marks a heading, and a number
// is the item id, one more than the program index. Pro presets appear without their "Pro: "
// prefix. The list ends with the heading under which a test adds its own rows.
juce::StringArray factoryLines()
{
    return { "# Easy",
             "1 Wide ADT",
             "2 Tight Stereo Double",
             "3 Big Tape Chorus",
             "4 Stereo Phasing",
             "5 Driven Slap Pair",
             "6 Random Wobble",
             "7 Narrow Tapes",
             "# Pro",
             "8 Classic Pair",
             "9 Wide Thickener",
             "10 Psychedelic Split",
             "11 Stereo Tape Flange",
             "12 Slapback Pair",
             "13 Tapes Only (Send)",
             "14 Init (Signal clean, tapes off)",
             "# My Presets" };
}

// Adds two views to the rig: the rows of the user's presets, and a snapshot of the parameter
// values to compare before and after an action.
class EditorPresetMenu : public EditorTest
{
protected:
    // The menu's user preset items only.
    juce::StringArray menuLinesOfUserPresets()
    {
        juce::StringArray lines;
        for (const auto& line : menuLines())
            if (const int id = line.getIntValue(); id >= 1000 && id < 3000)
                lines.add (line);
        return lines;
    }

    // The sound as the host sees it: every parameter in real units.
    std::vector<float> sound() { return trevassa_test::allValues (processor); }
};

TEST_F (EditorPresetMenu, WithoutUserPresetsTheMenuListsFactoryPresetsNoneYetAndTheActions)
{
    auto expected = factoryLines();
    // Row 999 fills the empty section and cannot be chosen. Delete is off as well, because the
    // loaded preset is a factory one.
    expected.addArray ({ "999 (none yet) (off)", "---", "3001 Save preset" + ellipsis, "3002 Delete preset (off)",
                         "3003 Show preset folder" });
    EXPECT_EQ (menuLines(), expected);
}

// Natural order ignores case and compares digits as numbers, so "Preset 2" comes before "preset
// 10". Ids are handed out from 1000 in that order, which ties an id to the current listing: adding
// or deleting a file can shift it.
TEST_F (EditorPresetMenu, UserPresetsAreListedInNaturalOrder)
{
    writePreset ("preset 10");
    writePreset ("Preset 2");
    writePreset ("Bright");
    // New files reach the menu at a rebuild, so the test asks for one and does not wait for the
    // timer.
    editor->rebuildPresetMenu();

    auto expected = factoryLines();
    expected.addArray ({ "1000 Bright", "1001 Preset 2", "1002 preset 10", "---", "3001 Save preset" + ellipsis,
                         "3002 Delete preset (off)", "3003 Show preset folder" });
    EXPECT_EQ (menuLines(), expected);
}

TEST_F (EditorPresetMenu, ChoosingAFactoryPresetLoadsItTellsTheHostAndReloadsWhenChosenAgain)
{
    choose (4); // "Stereo Phasing"
    // Item 4 is program 3, as ids start at 1 and programs at 0.
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_EQ (processor.getPresetName(), "Stereo Phasing");
    EXPECT_EQ (editor->presetBox.getSelectedId(), 4);
    EXPECT_EQ (editor->presetBox.getText(), "Stereo Phasing");
    EXPECT_EQ (log.programChangedNotices, 1);

    const auto loaded = sound();
    // The edit leaves item 4 selected. Choosing it again must therefore reload the preset even
    // though the selection does not change.
    set ("l_drive", 80.0f);
    choose (4); // the same item again discards the edit
    EXPECT_EQ (sound(), loaded);
    EXPECT_EQ (log.programChangedNotices, 2);

    choose (9); // a Pro preset shows without its prefix
    EXPECT_EQ (editor->presetBox.getText(), "Wide Thickener");
}

TEST_F (EditorPresetMenu, LoadingAUserPresetSetsEachValueInItsOwnGesture)
{
    writePreset ("Mine", { { "l_delay", 30.0f }, { "movement", 70.0f }, { "r_pan", 20.0f } });
    editor->rebuildPresetMenu();
    // Cleared after the setup, so that the log holds what loading the preset does and nothing
    // else.
    log.clear();

    choose (1000);

    const auto summary = log.summary();
    EXPECT_TRUE (summary.wellFormed);
    EXPECT_EQ (summary.gestured, (std::vector<juce::String> { "l_delay", "movement", "r_pan" }));
    // Counts only from the first gesture on: a value written outside a gesture before that point
    // would not fail this check.
    EXPECT_EQ (summary.valuesOutsideGesturesAfterFirstGesture, 0);
    EXPECT_EQ (log.programChangedNotices, 1);
    EXPECT_FLOAT_EQ (value ("l_delay"), 30.0f);

    EXPECT_EQ (editor->presetBox.getSelectedId(), 1000);
    // The delete action names its target, the preset just loaded, and becomes available with it.
    EXPECT_EQ (menuText (3002), "Delete \"Mine\"");
    EXPECT_TRUE (menuItemEnabled (3002));
}

TEST_F (EditorPresetMenu, AFileThatIsNotAPresetShowsAMessageAndChangesNothing)
{
    writePreset ("Good");
    const auto broken = presetFolder().getChildFile ("Broken.tvspreset");
    // This is well-formed XML, so the file parses; it has to be refused for what it contains.
    broken.replaceWithText ("<BrevinoxPreset/>");
    editor->rebuildPresetMenu();
    // Loads a known factory preset first, so that there is a sound and a program to keep when the
    // next choice fails.
    choose (2);
    const auto before = sound();
    log.clear();

    choose (1000); // "Broken" sorts first

    EXPECT_TRUE (editor->presetDialog.isVisible());
    EXPECT_EQ (editor->presetDialog.title, "PRESET");
    EXPECT_EQ (editor->presetDialog.message, "This preset could not be loaded.");
    EXPECT_EQ (editor->presetDialog.okButton.getButtonText(), "OK");
    EXPECT_EQ (sound(), before);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_EQ (log.programChangedNotices, 0);
}

TEST_F (EditorPresetMenu, SavingListsTheNewPresetAndShowsItInTheBox)
{
    // A name that sorts after the new one: saving has to put "Wide and-warm" at 1000 and move
    // "Zebra" to 1001, and the box must follow the new id.
    writePreset ("Zebra");
    editor->rebuildPresetMenu();
    log.clear();

    choose (3001);
    auto& dialog = editor->presetDialog;
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_TRUE (dialog.nameMode);
    EXPECT_EQ (dialog.title, "SAVE PRESET");
    EXPECT_EQ (dialog.message, "Name for your preset:");
    EXPECT_EQ (dialog.nameEditor.getText(), ""); // a factory preset proposes no name
    // The dialog is given the names already in the listing along with its texts.
    EXPECT_EQ (dialog.existingNames, juce::StringArray ("Zebra"));
    EXPECT_EQ (editor->presetBox.getSelectedId(), 1); // the action item is not left selected

    // The name is tidied before it is used: the outer spaces go, the run of spaces becomes one,
    // and the slash, which would separate folders in a path, becomes a hyphen.
    typeNameAndAccept ("  Wide   and/warm ");

    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (presetFolder().getChildFile ("Wide and-warm.tvspreset").existsAsFile());
    EXPECT_EQ (menuLinesOfUserPresets(), juce::StringArray ({ "1000 Wide and-warm", "1001 Zebra" }));
    EXPECT_EQ (editor->presetBox.getSelectedId(), 1000);
    EXPECT_EQ (editor->presetBox.getText(), "Wide and-warm");
    EXPECT_EQ (menuText (3002), "Delete \"Wide and-warm\"");
    EXPECT_EQ (log.programChangedNotices, 1); // the program is now none: the host is told
    // Saving stores the sound as it is, so no parameter may be touched.
    EXPECT_EQ (log.summary().gestured.size(), 0u);

    // Saving again proposes the loaded preset's name.
    choose (3001);
    EXPECT_EQ (dialog.nameEditor.getText(), "Wide and-warm");
}

TEST_F (EditorPresetMenu, AFailedSaveNamesTheFolderAndChangesNothing)
{
    // A file where the preset folder should be: the folder cannot be made.
    presetFolder().getParentDirectory().createDirectory();
    presetFolder().replaceWithText ("in the way");
    // Item 3 makes program 2 current, a state other than the default, so that the checks below can
    // tell "unchanged" from "reset".
    choose (3);
    log.clear();

    choose (3001);
    typeNameAndAccept ("Anything");

    auto& dialog = editor->presetDialog;
    // The dialog is visible again after the name was accepted, now carrying the error text with
    // the folder's path.
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.title, "SAVE PRESET");
    EXPECT_EQ (dialog.message, "The preset could not be saved to\n" + presetFolder().getFullPathName());
    EXPECT_EQ (processor.getCurrentProgram(), 2);
    EXPECT_EQ (processor.getPresetName(), "Big Tape Chorus");
    EXPECT_EQ (log.programChangedNotices, 0);
}

TEST_F (EditorPresetMenu, DeletingTheLoadedPresetKeepsTheSoundAndEmptiesTheName)
{
    // "Keep Me Not" sorts before "Other" and so has the id 1000 that is chosen below.
    const auto file = writePreset ("Keep Me Not", { { "l_wow", 33.0f } });
    writePreset ("Other");
    editor->rebuildPresetMenu();
    choose (1000);
    const auto before = sound();
    log.clear();

    choose (3002);
    auto& dialog = editor->presetDialog;
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.title, "DELETE PRESET");
    EXPECT_EQ (dialog.message, "Delete \"Keep Me Not\"?\nThe current sound stays as it is.");
    EXPECT_EQ (dialog.okButton.getButtonText(), "Delete");
    EXPECT_TRUE (file.existsAsFile()); // nothing happens before the user confirms

    dialog.accept();

    EXPECT_FALSE (file.exists());
    EXPECT_EQ (sound(), before);
    // With its file gone the name no longer stands for anything, so it is emptied; the box then
    // selects nothing and shows "(custom)".
    EXPECT_EQ (processor.getPresetName(), "");
    EXPECT_EQ (editor->presetBox.getSelectedId(), 0);
    EXPECT_EQ (editor->presetBox.getTextWhenNothingSelected(), "(custom)");
    // "Other" moves up from 1001 to 1000 once the listing is rebuilt.
    EXPECT_EQ (menuLinesOfUserPresets(), juce::StringArray ("1000 Other"));
    EXPECT_EQ (menuText (3002), "Delete preset");
    EXPECT_FALSE (menuItemEnabled (3002));
    // Loading a user preset had already left no program selected, so deleting it changes nothing
    // the host needs to hear about.
    EXPECT_EQ (log.programChangedNotices, 0);
}

// The loaded name may come from a saved project and not from the listing, so it cannot be turned
// into a path and deleted as it stands. The three names lead out of the folder, to a symbolic link
// and to a directory.
TEST_F (EditorPresetMenu, DeleteTouchesNothingButAPresetFileOfTheListing)
{
    // Names that can arrive with a restored project, and what they would point at.
    presetFolder().createDirectory();
    // "../escape" plus the preset extension, seen from the preset folder, would be this file.
    const auto outside = presetFolder().getParentDirectory().getChildFile ("escape.tvspreset");
    outside.replaceWithText ("precious");
    const auto linkTarget = tempHome.home().getChildFile ("target.tvspreset");
    linkTarget.replaceWithText ("precious");
    ASSERT_EQ (::symlink (linkTarget.getFullPathName().toRawUTF8(),
                          presetFolder().getChildFile ("Linked.tvspreset").getFullPathName().toRawUTF8()),
               0);
    presetFolder().getChildFile ("Folder.tvspreset").createDirectory();

    for (const char* name : { "../escape", "Linked", "Folder" })
    {
        // Sets the state a restored project leaves: no program, just a name. The tick after it
        // lets the editor pick the name up.
        processor.currentProgram = -1;
        processor.setPresetName (name);
        editor->timerCallback();

        choose (3002);
        ASSERT_TRUE (editor->presetDialog.isVisible()) << name;
        // The question is still asked for such a name; the refusal comes after the user confirms.
        editor->presetDialog.accept();

        // A delete that worked would have emptied the name, so a kept name means nothing was
        // removed.
        EXPECT_EQ (processor.getPresetName(), name) << name;
    }
    EXPECT_EQ (outside.loadFileAsString(), "precious");
    EXPECT_EQ (linkTarget.loadFileAsString(), "precious");
    // existsAsFile() follows the link, so this holds only while both the link and its target are
    // there.
    EXPECT_TRUE (presetFolder().getChildFile ("Linked.tvspreset").existsAsFile());
    EXPECT_TRUE (presetFolder().getChildFile ("Folder.tvspreset").isDirectory());
}

TEST_F (EditorPresetMenu, DeleteIsNotOfferedWithoutALoadedUserPreset)
{
    // A user preset exists but is not loaded, so the item is off for want of a loaded one and not
    // because the listing is empty.
    writePreset ("Mine");
    editor->randomButton.triggerClick();
    // triggerClick() posts the click as a message, so it takes effect once messages are pumped.
    widgettest::pumpMessages();

    EXPECT_EQ (processor.getPresetName(), "Random");
    EXPECT_EQ (editor->presetBox.getTextWhenNothingSelected(), "Random");
    EXPECT_FALSE (menuItemEnabled (3002));

    // Chosen by its id although it is disabled: even then no dialog may open and no file may go.
    choose (3002);
    EXPECT_FALSE (editor->presetDialog.isVisible());
    EXPECT_TRUE (presetFolder().getChildFile ("Mine.tvspreset").existsAsFile());
}

// The presets form one ring: programs 0 to 13, then the user presets in listing order, then 0
// again. A name found in neither part counts as lying outside it, so next goes to the first preset
// and previous to the last.
TEST_F (EditorPresetMenu, SteppingRunsThroughFactoryThenUserPresetsAndWraps)
{
    // startName is used when startProgram is -1 and is null otherwise; the expected pair follows
    // the same split, with -1 for a user preset.
    struct Step
    {
        const char* what;
        bool withUserPresets;
        int startProgram;          // -1: a user preset or another name
        const char* startName;
        int delta;
        int expectedProgram;
        const char* expectedName;
    };
    const Step steps[] = {
        { "next after the last factory preset", true, 13, nullptr, +1, -1, "A" },
        { "next within the user presets", true, -1, "A", +1, -1, "b" },
        { "next after the last user preset", true, -1, "b", +1, 0, "Wide ADT" },
        { "previous before the first factory preset", true, 0, nullptr, -1, -1, "b" },
        { "previous before the first, no user presets", false, 0, nullptr, -1, 13, "Pro: Init (Signal clean, tapes off)" },
        { "next after the last, no user presets", false, 13, nullptr, +1, 0, "Wide ADT" },
        { "next from an unknown name", true, -1, "Gone", +1, 0, "Wide ADT" },
        { "previous from an unknown name", true, -1, "Gone", -1, -1, "b" },
        { "previous from Random", false, -1, "Random", -1, 13, "Pro: Init (Signal clean, tapes off)" },
    };

    for (const auto& step : steps)
    {
        // Each step starts from an empty folder, so files from the step before cannot add to its
        // ring.
        presetFolder().deleteRecursively();
        if (step.withUserPresets)
        {
            writePreset ("A");
            writePreset ("b");
        }
        if (step.startProgram >= 0)
            processor.setCurrentProgram (step.startProgram);
        else
        {
            processor.currentProgram = -1;
            processor.setPresetName (step.startName);
        }
        // Cleared after the start state is set, so that the single notice expected below belongs
        // to the step itself.
        log.clear();

        (step.delta > 0 ? editor->nextButton : editor->previousButton).triggerClick();
        widgettest::pumpMessages();

        EXPECT_EQ (processor.getCurrentProgram(), step.expectedProgram) << step.what;
        EXPECT_EQ (processor.getPresetName(), step.expectedName) << step.what;
        EXPECT_EQ (log.programChangedNotices, 1) << step.what;
    }
}

TEST_F (EditorPresetMenu, ShowPresetFolderCreatesItAndHandsItToTheSystem)
{
    useFakeOpener();
    // Makes sure the folder is absent at first; otherwise finding it afterwards would not show
    // that the action creates it.
    ASSERT_FALSE (presetFolder().exists());
    log.clear();

    choose (3003);

    EXPECT_TRUE (presetFolder().isDirectory());
    EXPECT_EQ (opened(), juce::StringArray (presetFolder().getFullPathName()));
    // The action's own item must not stay selected, so the box goes back to the first factory
    // preset, which is still loaded.
    EXPECT_EQ (editor->presetBox.getSelectedId(), 1);
    EXPECT_EQ (log.programChangedNotices, 0);
}

TEST_F (EditorPresetMenu, TheBoxFollowsTheHostAndRestoredStatesWithinOneTick)
{
    log.clear();
    processor.setCurrentProgram (5); // chosen by the host
    // The box lags behind until the editor's next tick, which then moves it to item 6 for program
    // 5.
    EXPECT_EQ (editor->presetBox.getSelectedId(), 1);
    editor->timerCallback();
    EXPECT_EQ (editor->presetBox.getSelectedId(), 6);
    // The host made this change itself, so telling it again would be needless.
    EXPECT_EQ (log.programChangedNotices, 0);

    // A restored state whose preset file is gone still shows its name; no name shows "(custom)".
    struct Case
    {
        const char* name;
        const char* shown;
    };
    for (const auto& c : { Case { "Lost Preset", "Lost Preset" }, Case { "", "(custom)" } })
    {
        processor.currentProgram = -1;
        processor.setPresetName (c.name);
        editor->timerCallback();
        // Id 0 means that no item is selected, and the box then shows its placeholder text, which
        // is where the name appears.
        EXPECT_EQ (editor->presetBox.getSelectedId(), 0) << c.name;
        EXPECT_EQ (editor->presetBox.getTextWhenNothingSelected(), c.shown) << c.name;
    }
}

// Calls the timer function by hand, so the count of ticks is exact and the test does not have to
// wait two real seconds.
TEST_F (EditorPresetMenu, FilesChangedOutsideReachTheMenuWithinTwoSeconds)
{
    // The listing is looked at every 60th tick of the 30 Hz timer.
    auto tick = [this] (int n)
    {
        for (int i = 0; i < n; ++i)
            editor->timerCallback();
    };

    writePreset ("By Hand");
    // One tick short of the look at the folder, so the new file must not show yet; the next tick
    // completes the 60.
    tick (59);
    EXPECT_EQ (menuLinesOfUserPresets(), juce::StringArray());
    tick (1);
    EXPECT_EQ (menuLinesOfUserPresets(), juce::StringArray ("1000 By Hand"));

    // A new spelling of the same name is not a new file list.
    presetFolder().getChildFile ("By Hand.tvspreset").moveFileTo (presetFolder().getChildFile ("by hand.tvspreset"));
    // Listings are compared without regard to case, so the menu keeps the spelling it had when it
    // was last rebuilt.
    tick (60);
    EXPECT_EQ (menuLinesOfUserPresets(), juce::StringArray ("1000 By Hand"));

    // Deleted under its new spelling. The count of files now differs, so the next look has to
    // empty the section.
    presetFolder().getChildFile ("by hand.tvspreset").deleteFile();
    tick (60);
    EXPECT_EQ (menuLinesOfUserPresets(), juce::StringArray());
}
} // namespace

namespace
{
// Uses the rig's own fixture, as it needs neither of the views that EditorPresetMenu adds.
TEST_F (EditorTest, EscapeFromTheSystemClosesThePresetMenu)
{
    uitest::expectEscapeFromTheSystemToCloseTheMenu (*editor, editor->presetBox);
}
} // namespace
