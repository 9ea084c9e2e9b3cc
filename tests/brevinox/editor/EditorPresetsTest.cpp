// The preset box and buttons of the Brevinox window: the menu's items and IDs, loading, stepping,
// saving (with the replace note and cleaned names), deleting, "(custom)", the folder watch, and
// the manual offered from the help menu.
#include "EditorRig.h"
#include "support/DesktopWindow.h"

#include "common/ManualDelivery.h"
#include "common/UserFolders.h"

#include "BinaryData.h"

#include <cstring>

using brevinox_editor_test::EditorTest;

namespace
{
// Exercises preset handling and manual delivery on a real processor and editor inside a temporary
// home folder. The usual path is to put preset files in the folder, have presets.rebuild() or
// enough timer ticks list them, pick an item by ID with choose(), and compare the processor, the
// box, the dialog and the files on disk. Item IDs carry the meaning: factory presets use the
// program index plus one, user presets count up from 1000 in listed order, and 3001 to 3003 are
// actions. The listing is a snapshot, so a file written later has no ID until the folder is read
// again.
class EditorPresets : public EditorTest
{
protected:
    ~EditorPresets() override { cskl::setManualSaveDialogForTesting (nullptr); }
};

// Compares the whole menu as lines, so a changed ID, order, heading or disabled state shows up.
// Headings carry no ID and do not disturb the numbering: "7 Classic Double" follows "6 Random
// Wobble" across the "# Pro" line.
TEST_F (EditorPresets, TheMenuListsFactoryAndUserPresetsWithTheirIds)
{
    const juce::StringArray factory { "# Easy",
                                      "1 Classic ADT",
                                      "2 Wide Double",
                                      "3 Subtle Double",
                                      "4 Tape Phasing",
                                      "5 Driven Slap",
                                      "6 Random Wobble",
                                      "# Pro",
                                      "7 Classic Double",
                                      "8 Split Left/Right",
                                      "9 Subtle Thickener",
                                      "10 Psychedelic Split",
                                      "11 Tape Flange (Through Zero)",
                                      "12 Slapback Double",
                                      "13 Double Only (Send)",
                                      "14 Init (A clean, B off)",
                                      "# My Presets" };
    const juce::StringArray actions { "---", juce::String::fromUTF8 ("3001 Save preset\xe2\x80\xa6"), "3002 Delete preset (off)",
                                      "3003 Show preset folder" };

    // With no user presets a disabled placeholder with ID 999 fills the section, just below the
    // range where user presets begin.
    auto expected = factory;
    expected.add ("999 (none yet) (off)");
    expected.addArray (actions);
    EXPECT_EQ (menuLines(), expected);
    EXPECT_EQ (editor->presetBox.getSelectedId(), 1);

    // The expected order goes by the number in the name, 2 before 10, although the file with 10 is
    // written first. Comparing character by character without regard to case would put "preset 10"
    // first, since '1' sorts before '2'.
    writePreset ("preset 10");
    writePreset ("Preset 2");
    editor->presets.rebuild();
    expected = factory;
    expected.addArray ({ "1000 Preset 2", "1001 preset 10" });
    expected.addArray (actions);
    EXPECT_EQ (menuLines(), expected);
}

TEST_F (EditorPresets, ChoosingLoadsAndTellsTheHostAndTheCurrentItemReloads)
{
    // ID 8 stands for program 7, because factory IDs are one above the program index; ID 0 is what
    // a combo box reports when nothing is selected.
    choose (8);
    EXPECT_EQ (processor.getCurrentProgram(), 7);
    EXPECT_EQ (log.programChangedNotices, 1);
    EXPECT_EQ (editor->presetBox.getSelectedId(), 8);

    // The changed output makes the reload visible: if choosing the current item were ignored, the
    // value would still be -6 and the notice count would stay at 1.
    set ("output", -6.0f);
    choose (8); // the same item again reloads it
    EXPECT_EQ (log.programChangedNotices, 2);
    EXPECT_NE (value ("output"), -6.0f);

    writePreset ("Mine", { { "b_delay", 33.0f } });
    editor->presets.rebuild();
    choose (1000);
    // A user preset has no place in the host's program list, so the current program becomes -1 and
    // the preset is known by its name alone.
    EXPECT_EQ (processor.getCurrentProgram(), -1);
    EXPECT_EQ (processor.getPresetName(), "Mine");
    EXPECT_FLOAT_EQ (value ("b_delay"), 33.0f);
    EXPECT_EQ (editor->presetBox.getSelectedId(), 1000);
    // The delete item takes its text from the loaded user preset; with a factory preset loaded it
    // is the plain, disabled "Delete preset".
    EXPECT_EQ (editor->presetBox.getItemText (editor->presetBox.indexOfItemId (3002)), "Delete \"Mine\"");

    // A file gone bad since the listing: a message, the sound unchanged.
    presetFolder().getChildFile ("Mine.bvxpreset").replaceWithText ("<OtherPreset/>");
    // 12 differs from the 33 the file used to hold, so the check below catches both a load of the
    // old content and a reset to defaults. There is no rebuild after the file is spoiled, so ID
    // 1000 still leads to "Mine".
    set ("b_delay", 12.0f);
    choose (1000);
    EXPECT_TRUE (editor->presetDialog.isVisible());
    EXPECT_EQ (editor->presetDialog.title, "PRESET");
    EXPECT_EQ (editor->presetDialog.message, "This preset could not be loaded.");
    EXPECT_FLOAT_EQ (value ("b_delay"), 12.0f);
}

// Walks one dialog through four states: an empty proposal, a clash with an existing name, a name
// that needs cleaning, and a name that cleans to nothing. The steps build on each other, as each
// proposal comes from the preset saved before it.
TEST_F (EditorPresets, SavingWritesTheCleanedNameAndWarnsBeforeReplacing)
{
    writePreset ("Vocal Double");
    editor->presets.rebuild();
    processor.setCurrentProgram (2); // a factory preset: the name field starts empty
    editor->presets.refresh();

    choose (3001);
    auto& dialog = editor->presetDialog;
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.title, "SAVE PRESET");
    EXPECT_EQ (dialog.message, "Name for your preset:");
    EXPECT_EQ (dialog.nameEditor.getText(), "");
    EXPECT_NE (editor->presetBox.getSelectedId(), 3001) << "an action item is never left selected";

    dialog.nameEditor.setText ("vocal double");
    // The note is refreshed by a direct call, so the check does not depend on messages being run
    // after the text was set.
    dialog.updateNote();
    EXPECT_EQ (dialog.note, "A preset with this name exists and will be replaced.");

    // Accepting replaces the preset whose name differs only in letter case.
    dialog.accept();
    EXPECT_TRUE (presetFolder().getChildFile ("vocal double.bvxpreset").existsAsFile());
    // The new spelling must be the one left on disk, and the list stays at one entry instead of
    // showing both. This line needs a file system that tells upper from lower case, or the new
    // file would answer to the old name too.
    EXPECT_FALSE (presetFolder().getChildFile ("Vocal Double.bvxpreset").exists());
    EXPECT_EQ (editor->presets.userPresets.size(), 1);

    set ("b_delay", 27.5f);
    // The factory load above may have counted program notices; clearing the log makes the zero
    // expected below speak for the save alone.
    log.clear();
    choose (3001);
    EXPECT_EQ (dialog.nameEditor.getText(), "vocal double") << "the loaded user preset's name is proposed";
    // Cleaning trims the outer spaces and turns the colon and the asterisk into hyphens, which
    // gives "My- Take-". The same cleaned text must appear in the file name, the preset name, the
    // box and the XML attribute.
    dialog.nameEditor.setText ("  My: Take*  ");
    dialog.accept();
    EXPECT_FALSE (dialog.isVisible());
    const auto file = presetFolder().getChildFile ("My- Take-.bvxpreset");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (processor.getPresetName(), "My- Take-");
    EXPECT_EQ (processor.getCurrentProgram(), -1);
    EXPECT_EQ (log.programChangedNotices, 0) << "saving tells the host nothing";
    EXPECT_EQ (editor->presetBox.getText(), "My- Take-");

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "BrevinoxPreset");
    EXPECT_EQ (xml->getStringAttribute ("name"), "My- Take-");
    // A saved preset holds one child element for each parameter, unlike the files made by the
    // fixture's writePreset(), which hold just the values passed in.
    EXPECT_EQ (xml->getNumChildElements(), processor.getParameters().size());

    // Saving again proposes the name; a name that cleans to nothing cannot be accepted.
    choose (3001);
    EXPECT_EQ (dialog.nameEditor.getText(), "My- Take-");
    dialog.nameEditor.setText ("   ");
    dialog.updateNote();
    EXPECT_FALSE (dialog.okButton.isEnabled());
    dialog.cancel();
}

TEST_F (EditorPresets, AFolderThatCannotBeMadeGivesTheSaveMessage)
{
    // A plain file where the preset folder should be.
    ASSERT_TRUE (presetFolder().getParentDirectory().createDirectory().wasOk());
    // A folder cannot be created where a plain file of the same path exists, so this makes the
    // save fail without relying on permissions. The parent has to exist first for the file to be
    // written at all.
    ASSERT_TRUE (presetFolder().replaceWithText ("in the way"));
    // This is the editor's own writePreset(), not the fixture helper of that name, which would
    // stop at its own check that the folder can be made.
    editor->presets.writePreset ("Anything");
    EXPECT_TRUE (editor->presetDialog.isVisible());
    EXPECT_EQ (editor->presetDialog.title, "SAVE PRESET");
    EXPECT_EQ (editor->presetDialog.message, "The preset could not be saved to\n" + presetFolder().getFullPathName());
    // A failed save must leave the current program as it was, here the starting program 0, rather
    // than -1 as after a successful save.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST_F (EditorPresets, DeletingTheLoadedPresetKeepsTheSoundAndShowsCustom)
{
    writePreset ("Gone Soon", { { "b_delay", 21.0f } });
    writePreset ("Stays");
    editor->presets.rebuild();
    // "Gone Soon" sorts before "Stays" and so gets ID 1000.
    choose (1000);
    ASSERT_EQ (processor.getPresetName(), "Gone Soon");

    choose (3002);
    auto& dialog = editor->presetDialog;
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.title, "DELETE PRESET");
    EXPECT_EQ (dialog.message, "Delete \"Gone Soon\"?\nThe current sound stays as it is.");
    dialog.accept();

    EXPECT_FALSE (presetFolder().getChildFile ("Gone Soon.bvxpreset").exists());
    EXPECT_TRUE (presetFolder().getChildFile ("Stays.bvxpreset").exists());
    EXPECT_EQ (processor.getPresetName(), "");
    // 21 came from the deleted file, so finding it here shows that deleting removed the name and
    // the file but reset no parameter.
    EXPECT_FLOAT_EQ (value ("b_delay"), 21.0f);
    EXPECT_EQ (editor->presetBox.getTextWhenNothingSelected(), "(custom)");
    EXPECT_EQ (editor->presetBox.getSelectedId(), 0);
    EXPECT_FALSE (menuLines().contains ("1000 Gone Soon"));
    EXPECT_TRUE (menuLines().contains ("3002 Delete preset (off)"));

    // "Random" is never a deletable user preset, even when a file of that name exists.
    writePreset ("Random");
    // A fixed seed gives the same random values on each run.
    juce::Random random (7);
    processor.randomise (random);
    editor->presets.rebuild();
    EXPECT_TRUE (menuLines().contains ("3002 Delete preset (off)"));
    // Picking the disabled item must do nothing, so the dialog closed by the earlier accept()
    // stays hidden and the file named "Random" is not offered for deletion.
    choose (3002);
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (EditorPresets, StepsRunThroughFactoryThenUserPresetsAndWrap)
{
    writePreset ("Last One");
    // Program 13 is the last of the 14 factory presets, so one step forward crosses into the user
    // presets, the next wraps to program 0, and a step back wraps to the user preset again.
    processor.setCurrentProgram (13);
    editor->nextButton.triggerClick();
    // triggerClick() only posts the click; the button acts when messages run, so each click is
    // pumped before its result is read.
    uitest::pumpMessages();
    EXPECT_EQ (processor.getPresetName(), "Last One");
    editor->nextButton.triggerClick();
    uitest::pumpMessages();
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    editor->previousButton.triggerClick();
    uitest::pumpMessages();
    EXPECT_EQ (processor.getPresetName(), "Last One");
}

TEST_F (EditorPresets, RandomNamesTheSoundAndFilesAppearingOnDiskReachTheMenu)
{
    editor->randomButton.triggerClick();
    uitest::pumpMessages();
    EXPECT_EQ (processor.getPresetName(), "Random");
    EXPECT_EQ (editor->presetBox.getTextWhenNothingSelected(), "Random");

    // The window's own timer has ticked an unknown number of times while messages ran (more on a
    // busy machine): a first file dropped in shows where the two-second count stands. The timer
    // ticks here only through tick(), which runs no messages.
    writePreset ("Dropped First");
    int ticks = 0;
    // Sixty ticks cover one full watch period whatever the count was at the start. If 20 ticks had
    // already passed since the last look at the folder, the file would show after 40 more.
    while (ticks < 60 && ! menuLines().contains ("1000 Dropped First"))
    {
        tick();
        ++ticks;
    }
    ASSERT_TRUE (menuLines().contains ("1000 Dropped First")) << "within two seconds of ticks";

    // The loop ended on the tick that read the folder, so the count is now known to start afresh,
    // and the exact boundary can be tested: nothing after 59 ticks, the file after 60.
    writePreset ("Dropped In");
    tick (59);
    EXPECT_FALSE (menuLines().contains ("1001 Dropped In"));
    tick(); // the 60th tick: two seconds
    EXPECT_TRUE (menuLines().contains ("1001 Dropped In"));
}

TEST_F (EditorPresets, TheManualIsWrittenOnceAndOpened)
{
    int size = 0;
    const char* pdf = nullptr;
    // The manual is found by the ending of its original file name, so the test does not depend on
    // the generated resource name. getNamedResource() also fills in size, which is later compared
    // with the copy on disk.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (juce::String (BinaryData::originalFilenames[i]).endsWithIgnoreCase (".pdf"))
            pdf = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
    ASSERT_NE (pdf, nullptr);
    ASSERT_GT (size, 1000);
    EXPECT_EQ (std::memcmp (pdf, "%PDF-", 5), 0);

    // The recorder notes the path to be opened instead of starting a real viewer.
    opener.useRecorder();
    const auto copy = cskl::privateTemporaryFolder().getChildFile ("Brevinox-v1.1.0-Manual.pdf");
    editor->handleHelpMenuResult (1);
    ASSERT_TRUE (copy.existsAsFile());
    EXPECT_EQ (copy.getSize(), (juce::int64) size);
    EXPECT_EQ (opener.opened(), juce::StringArray (copy.getFullPathName()));

    // An old modification time marks the first copy: writing it again would replace the stamp with
    // the current time. The record is deleted as well, so the second opening is seen on its own.
    const auto stamp = juce::Time (2001, 0, 1, 0, 0);
    ASSERT_TRUE (copy.setLastModificationTime (stamp));
    opener.record().deleteFile();
    editor->handleHelpMenuResult (1);
    EXPECT_EQ (copy.getLastModificationTime(), stamp) << "the copy is written only once";
    EXPECT_EQ (opener.opened(), juce::StringArray (copy.getFullPathName()));
}

TEST_F (EditorPresets, WithoutAnOpenerTheManualIsOfferedForSaving)
{
    opener.useNone();
    juce::String title;
    juce::File proposed;
    const auto chosen = tempHome.home().getChildFile ("chosen.pdf");
    cskl::setManualSaveDialogForTesting ([&] (const juce::String& t, const juce::File& p, const juce::String&)
    {
        title = t;
        proposed = p;
        return chosen;
    });
    editor->openManual();
    uitest::pumpMessages();
    EXPECT_EQ (title, "Save the Brevinox manual");
    EXPECT_EQ (proposed.getFileName(), "Brevinox-v1.1.0-Manual.pdf");
    EXPECT_TRUE (chosen.existsAsFile());
}

TEST_F (EditorPresets, ABuildWithoutAManualSaysSo)
{
    // A null pointer with size 0 is how a build without the manual looks to deliverManual(); it
    // must end in a message.
    editor->deliverManual (nullptr, 0);
    EXPECT_TRUE (editor->presetDialog.isVisible());
    EXPECT_EQ (editor->presetDialog.title, "MANUAL");
    EXPECT_EQ (editor->presetDialog.message, "The manual is not included in this build.");
}
} // namespace

namespace
{
TEST_F (EditorPresets, ShowPresetFolderMakesTheFolderFirstAndOpensIt)
{
    opener.useRecorder();
    // The fresh home has no preset folder yet, which makes sure the choice itself creates it.
    ASSERT_FALSE (presetFolder().exists());
    const int program = processor.getCurrentProgram();
    choose (3003);
    EXPECT_TRUE (presetFolder().isDirectory());
    EXPECT_EQ (opener.opened(), juce::StringArray (presetFolder().getFullPathName()));
    EXPECT_EQ (processor.getCurrentProgram(), program);
    // Choosing an action briefly selects its ID in the box, so the box has to be set back to the
    // program's own ID, which is the index plus one.
    EXPECT_EQ (editor->presetBox.getSelectedId(), program + 1) << "the box goes back to the current preset";
}
} // namespace

namespace
{
TEST_F (EditorPresets, TheFolderWatchWaitsWhileThePresetMenuIsOpen)
{
    if (! uitest::hasDisplay())
        GTEST_SKIP() << "pop-up menus need a display for their screen area";

    tick (59); // the next tick is a watch tick
    editor->presetBox.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); // opens the menu as a user would
    // The combo box opens its menu through a posted message, so messages must run before the menu
    // counts as open.
    uitest::pumpMessages();
    ASSERT_TRUE (editor->presetBox.isPopupActive());
    writePreset ("While Open");
    // A full period of 60 ticks contains a watch tick wherever the count stands, even if the
    // window's own timer ran during the pumping. The file's absence is therefore due to the open
    // menu.
    tick (60);
    EXPECT_FALSE (menuLines().contains ("1000 While Open"));

    juce::PopupMenu::dismissAllActiveMenus();
    // Dismissal reaches the box through the message queue too; until then the box still reports
    // its menu as active and the watch would go on waiting.
    uitest::pumpMessages();
    ASSERT_FALSE (editor->presetBox.isPopupActive());
    tick (60);
    EXPECT_TRUE (menuLines().contains ("1000 While Open"));
}
} // namespace

namespace
{
TEST_F (EditorPresets, EscapeFromTheSystemClosesThePresetMenu)
{
    uitest::expectEscapeFromTheSystemToCloseTheMenu (*editor, editor->presetBox);
}
} // namespace
