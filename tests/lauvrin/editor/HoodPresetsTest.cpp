// The hood's preset and clipboard buttons: the preset menu, stepping through factory and user
// presets, saving and opening files through stand-in dialogs, copying and pasting the rack as
// text through a stand-in clipboard, and the message each failure flashes on its button.
#include "HoodRig.h"

#include "common/ClipboardText.h"
#include "lauvrin/engine/FactoryRacks.h"
#include "lauvrin/engine/Presets.h"
#include "support/DesktopWindow.h"
#include "support/StandInOpener.h"

namespace lvrtest
{
namespace
{
using lauvrin::ui::HoodPanel;

// Drives the hood's handlers, by click or by direct call, against a real processor and checks the
// result where it lands: in the processor's state, in files of the user preset folder, and in
// button labels. The fixture swaps clipboard and dialog for lambdas that read and write its own
// members, so a test sets the answer first, acts, then reads back what was asked or copied. Host
// notices are counted separately by a listener. The order of these names matters: a position here
// is the factory index, so index 5 must be "Ghost Ping-Pong".
const juce::StringArray factoryNames { "Pedalboard",      "Glass Cathedral", "Rust Belt",   "Underwater",
                                       "Broken Radio",    "Ghost Ping-Pong", "Octave Choir", "Stutter Machine",
                                       "Tremolo Sunset",  "Carnage Kit",     "Reverse Shimmer" };

// Counts the host notices of a new program.
struct ProgramNotices final : juce::AudioProcessorListener
{
    // Registers a raw pointer to itself, so the processor must outlive this object; declare it
    // after the processor it watches.
    explicit ProgramNotices (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~ProgramNotices() override { processor.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Other changes reported through the same callback leave the count alone, so a test can
        // demand an exact number.
        count += details.programChanged ? 1 : 0;
    }
    juce::AudioProcessor& processor;
    int count = 0;
};

class PresetsTest : public HoodTest
{
protected:
    PresetsTest()
    {
        // Both lambdas capture this fixture and share one string: what the copy button writes is
        // what the paste button reads, and a test can plant text of its own.
        cskl::clipboard::setForTesting ([this] { return clipboard; }, [this] (const juce::String& t) { clipboard = t; });
    }
    ~PresetsTest() override
    {
        // The lambdas point into this object, so they are replaced with empty functions before its
        // members go. The dialog is cleared even for tests that set none.
        cskl::clipboard::setForTesting ({}, {});
        HoodPanel::setDialogForTesting ({});
    }

    // A user preset file of the rack, as the hood would write it.
    juce::File writeUserPreset (const juce::String& name, const lauvrin::Rack& rack)
    {
        // The rack is wrapped without a name; a preset loaded from here is known by its file name,
        // so "A.lauvrin" shows as "A".
        const auto folder = lauvrin::presets::userFolder();
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".lauvrin");
        file.replaceWithText (lauvrin::presets::wrap ("LauvrinPreset", rack).toXmlString());
        return file;
    }

    // The dialogs answer with `answer`, noting what they were asked.
    void dialogsAnswer (const juce::File& answer)
    {
        // The answer is captured by value, so a temporary such as juce::File() may be passed. A
        // second call changes the answer but keeps the earlier entries in `asked`.
        HoodPanel::setDialogForTesting ([this, answer] (const juce::String& title, const juce::File& proposed, const juce::String& pattern)
        {
            asked.add (title + " | " + proposed.getFullPathName() + " | " + pattern);
            return answer;
        });
    }

    juce::String clipboard;
    juce::StringArray asked;
};

TEST_F (PresetsTest, TheMenuListsFactoryAndUserPresetsAndTheFileCommands)
{
    juce::StringArray expected { "# Factory" };
    // Factory ids start at 100, so the eleven racks take 100 to 110 and stay clear of the file
    // commands 1 to 3 and the placeholder 99.
    for (int i = 0; i < 11; ++i)
        expected.add (juce::String (100 + i) + " " + factoryNames[i]);
    expected.add ("# Yours");
    auto withTail = expected;
    withTail.add ("99 nothing saved yet (off)");
    // The dots are one ellipsis character written as UTF-8 bytes, hence fromUTF8: juce::String's
    // plain constructor expects ASCII.
    for (const auto* line : { "-", "1 Save as\xe2\x80\xa6", "2 Open file\xe2\x80\xa6", "3 Show the preset folder" })
        withTail.add (juce::String::fromUTF8 (line));
    EXPECT_EQ (uitest::menuLines (HoodPanel::presetMenu (editor->getLookAndFeel(), {})), withTail);

    // 600 user presets: the first 500 are listed, none ticked.
    juce::Array<juce::File> users;
    // These files don't exist; the menu must build its lines from the paths it is given, without
    // reading them.
    for (int k = 0; k < 600; ++k)
        users.add (juce::File ("/nowhere/Sound " + juce::String (k) + ".lauvrin"));
    const auto lines = uitest::menuLines (HoodPanel::presetMenu (editor->getLookAndFeel(), users));
    // One heading, 11 factory racks, one heading, 500 user presets, then the separator and three
    // commands: 517 lines. The cap cuts the user list, not the commands after it.
    EXPECT_EQ (lines.size(), 1 + 11 + 1 + 500 + 4);
    // The first user line comes after 1 + 11 + 1 = 13 others, at index 13. User ids are 1000 plus
    // the position in the list, so the last one listed is 1499.
    EXPECT_EQ (lines[13], "1000 Sound 0");
    EXPECT_EQ (lines[13 + 499], "1499 Sound 499");
    EXPECT_FALSE (lines.contains ("99 nothing saved yet (off)"));
    for (const auto& line : lines)
        EXPECT_FALSE (line.contains ("(ticked)")) << line;

    // The button opens it.
    click (hood().presetButton, { 20.0f, 10.0f });
    // Returns true only if a menu was open, which proves that the click opened one, and closes it
    // so it does not stay up for later tests.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
}

TEST_F (PresetsTest, AFactoryChoiceLoadsItAndTellsTheHost)
{
    ProgramNotices notices (*processor);
    // An id of 100 + 5 must come back as factory index 5. The user list may be empty, as a factory
    // id does not look into it.
    hood().presetMenuResult (100 + 5, {});
    EXPECT_EQ (processor->factoryIndex.load(), 5);
    EXPECT_EQ (processor->presetNameCopy(), "Ghost Ping-Pong");
    EXPECT_EQ (notices.count, 1);
    EXPECT_EQ (hood().presetButton.label, "Ghost Ping-Pong");
    // A popup menu reports 0 when it is dismissed without a choice; that must not load anything or
    // notify the host again.
    hood().presetMenuResult (0, {});
    EXPECT_EQ (notices.count, 1);
}

TEST_F (PresetsTest, SteppingWrapsAroundTheFactoryListWithoutUserPresets)
{
    ProgramNotices notices (*processor);
    // Applied on the processor directly, this adds no host notice; the two at the end belong to
    // the two clicks.
    ASSERT_TRUE (processor->applyFactoryPreset (0));
    click (hood().prevButton, { 10.0f, 10.0f });
    EXPECT_EQ (processor->presetNameCopy(), "Reverse Shimmer");
    EXPECT_EQ (processor->factoryIndex.load(), 10);
    click (hood().nextButton, { 10.0f, 10.0f });
    EXPECT_EQ (processor->presetNameCopy(), "Pedalboard");
    EXPECT_EQ (notices.count, 2);

    // An edited sound with no factory index or file steps from the ends of the list.
    processor->factoryIndex.store (-1);
    processor->editRack (LauvrinProcessor::Change::lockOrVariant, true, [] (lauvrin::Rack& r) { r.slots[0].locked = true; });
    hood().stepPreset (-1);
    EXPECT_EQ (processor->presetNameCopy(), "Reverse Shimmer");
    processor->factoryIndex.store (-1);
    processor->modified.store (true);
    hood().stepPreset (1);
    EXPECT_EQ (processor->presetNameCopy(), "Pedalboard");
}

// The stepping order is the factory racks 0 to 10, then the user files by name, joined at both
// ends. The test walks over both joins in both directions.
TEST_F (PresetsTest, SteppingSkipsUnreadableFilesAndReachesAllOfSixHundred)
{
    writeUserPreset ("A", rackOf ({ fx::drive, fx::delay, fx::reverb }));
    const auto folder = lauvrin::presets::userFolder();
    // Its name sorts between A and C, so a step from A meets it and has to move on in the same
    // direction to reach C.
    folder.getChildFile ("B.lauvrin").replaceWithText ("not a preset");
    writeUserPreset ("C", rackOf ({ fx::comb, fx::delay, fx::reverb }));
    // Starts on the last factory rack, so that the next step crosses into the user presets.
    ASSERT_TRUE (processor->applyFactoryPreset (10));
    hood().stepPreset (1);
    EXPECT_EQ (processor->presetNameCopy(), "A");
    hood().stepPreset (1);
    EXPECT_EQ (processor->presetNameCopy(), "C") << "B is skipped";
    EXPECT_EQ (processor->currentPresetFile(), folder.getChildFile ("C.lauvrin"));
    // Found by its file even when edited.
    processor->editRack (LauvrinProcessor::Change::lockOrVariant, true, [] (lauvrin::Rack& r) { r.slots[0].locked = true; });
    // The lock edit marks the sound as changed, yet the processor still knows the file C, so the
    // step goes back to A rather than to the end of the list.
    hood().stepPreset (-1);
    EXPECT_EQ (processor->presetNameCopy(), "A");
    hood().stepPreset (-1);
    EXPECT_EQ (processor->presetNameCopy(), "Reverse Shimmer");
    // From 10 to 9 and back to 10: stepping inside the factory part is undone by the opposite
    // step.
    hood().stepPreset (-1);
    hood().stepPreset (1);
    EXPECT_EQ (processor->presetNameCopy(), "Reverse Shimmer");
    ASSERT_TRUE (processor->applyFactoryPreset (0));
    hood().stepPreset (-1);
    EXPECT_EQ (processor->presetNameCopy(), "C") << "back from Pedalboard to the last user preset";

    // 600 presets in all: stepping forward from Pedalboard visits each once.
    folder.getChildFile ("B.lauvrin").deleteFile();
    // With B gone, A and C plus 598 new files make 600, more than the 500 the menu lists; stepping
    // must not share that limit.
    for (int k = 0; k < 598; ++k)
        writeUserPreset ("Sound " + juce::String (k), rackOf ({ fx::drive, fx::delay, fx::reverb }));
    ASSERT_EQ (lauvrin::presets::userPresets().size(), 600);
    ASSERT_TRUE (processor->applyFactoryPreset (10));
    juce::StringArray seen;
    for (int k = 0; k < 600; ++k)
    {
        hood().stepPreset (1);
        // A repeated name would not lengthen the list, so 600 names after 600 steps mean that no
        // preset came up twice. One more step then wraps to the first factory rack.
        seen.addIfNotAlreadyThere (processor->presetNameCopy());
    }
    EXPECT_EQ (seen.size(), 600);
    hood().stepPreset (1);
    EXPECT_EQ (processor->presetNameCopy(), "Pedalboard");
}

TEST_F (PresetsTest, SavingWarmWritesAPresetFileAndNamesTheSound)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb }), "Warm Up");
    // Gives the saved rack a muted and a soloed slot, so that their absence from the file below
    // means something.
    processor->editRack (LauvrinProcessor::Change::muteOrSolo, false, [] (lauvrin::Rack& r) { r.slots[0].mute = true; r.slots[1].solo = true; });
    const auto folder = lauvrin::presets::userFolder();
    const auto warm = folder.getChildFile ("Warm.lauvrin");
    dialogsAnswer (warm);
    // Created after the rack is loaded, so the single notice counted below comes from the save.
    ProgramNotices notices (*processor);
    hood().presetMenuResult (1, {});
    ASSERT_EQ (asked.size(), 1);
    // The dialog is offered the sound's present name, "Warm Up", while the answer is "Warm"; the
    // saved sound must take its name from the file chosen.
    EXPECT_EQ (asked[0], "Save the sound as a preset | " + folder.getChildFile ("Warm Up.lauvrin").getFullPathName()
                             + " | *.lauvrin");

    ASSERT_TRUE (warm.existsAsFile());
    const auto text = warm.loadFileAsString();
    // Checked on the raw text, since parsing would lose the declaration and the line ends.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE (text.contains ("\r\n"));
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "LauvrinPreset");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.1");
    EXPECT_EQ (xml->getStringAttribute ("name"), "Warm");
    EXPECT_EQ (xml->getAttributeName (0), "version");
    EXPECT_EQ (xml->getAttributeName (1), "name");
    // Searches the whole text in any case, so neither a tag nor an attribute may carry the word.
    EXPECT_FALSE (text.containsIgnoreCase ("mute"));
    EXPECT_FALSE (text.containsIgnoreCase ("solo"));

    EXPECT_EQ (processor->presetNameCopy(), "Warm");
    EXPECT_FALSE (processor->modified.load());
    EXPECT_EQ (processor->factoryIndex.load(), -1);
    EXPECT_EQ (processor->currentPresetFile(), warm);
    EXPECT_EQ (notices.count, 1);
    EXPECT_EQ (hood().presetButton.label, "Warm");
    EXPECT_EQ (hood().suggestedName(), "Warm");

    // Loaded back, every slot is audible.
    ASSERT_TRUE (processor->loadPresetFile (warm));
    for (int s = 0; s < 3; ++s)
        EXPECT_FALSE (processor->rackCopy().slots[s].mute || processor->rackCopy().slots[s].solo);

    // After an edit the suggestion is "My Sound"; a name that cannot be a file name is cleaned.
    processor->editRack (LauvrinProcessor::Change::lockOrVariant, true, [] (lauvrin::Rack& r) { r.slots[0].locked = true; });
    EXPECT_EQ (hood().suggestedName(), "My Sound");
    use (rackOf ({ fx::drive, fx::delay, fx::reverb }), "a/b:c");
    // The expected name comes from the same JUCE function, so the test does not fix which
    // characters are dropped; the next check insists on the slash.
    EXPECT_EQ (hood().suggestedName(), juce::File::createLegalFileName ("a/b:c"));
    EXPECT_FALSE (hood().suggestedName().containsChar ('/'));
}

TEST_F (PresetsTest, AChosenFileTakesThePresetExtension)
{
    const auto folder = lauvrin::presets::userFolder();
    // Three cases: a foreign extension is replaced, a missing one is added, and the right one in
    // capitals is kept as typed. The last save also names the sound, hence "Loud" at the end.
    for (const auto* chosen : { "Bright.txt", "Bright2", "Loud.LAUVRIN" })
    {
        hood().savePresetFile (folder.getChildFile (chosen));
    }
    EXPECT_TRUE (folder.getChildFile ("Bright.lauvrin").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Bright.txt").exists());
    EXPECT_TRUE (folder.getChildFile ("Bright2.lauvrin").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Loud.LAUVRIN").existsAsFile());
    EXPECT_EQ (processor->presetNameCopy(), "Loud");
}

TEST_F (PresetsTest, OpeningAFileLoadsItAndACancelledDialogDoesNothing)
{
    // Lies outside the user preset folder, so opening cannot depend on the file being in the user
    // list.
    const auto elsewhere = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Dusk.lauvrin");
    elsewhere.replaceWithText (lauvrin::presets::wrap ("LauvrinPreset", rackOf ({ fx::tape, fx::delay, fx::reverb })).toXmlString());
    dialogsAnswer (elsewhere);
    hood().presetMenuResult (2, {});
    ASSERT_EQ (asked.size(), 1);
    EXPECT_EQ (asked[0], "Open a Lauvrin preset | " + lauvrin::presets::userFolder().getFullPathName() + " | *.lauvrin");
    EXPECT_EQ (processor->presetNameCopy(), "Dusk");
    EXPECT_EQ (processor->rackCopy().slots[0].type, fx::tape);

    const auto rack = processor->rackCopy();
    // An empty File is how the dialog reports a cancel. Both opening and saving are tried with it,
    // and the label must stay "Dusk" with no failure message.
    dialogsAnswer (juce::File());
    hood().presetMenuResult (2, {});
    hood().presetMenuResult (1, {});
    EXPECT_TRUE (sameSound (processor->rackCopy(), rack));
    EXPECT_EQ (hood().presetButton.label, "Dusk");
}

TEST_F (PresetsTest, EachFailureFlashesItsMessageOnItsButton)
{
    const auto folder = lauvrin::presets::userFolder();
    folder.createDirectory();
    const auto broken = folder.getChildFile ("Broken.lauvrin");
    // Well-formed XML with the root tag of a clipboard patch, not of a preset, so it is the tag
    // that gets it refused.
    broken.replaceWithText ("<LauvrinPatch version=\"1.1\"/>");
    const int undo = processor->undoCount();

    // Id 1000 picks the first file of the list passed in. The same file gives a different message
    // here than through the open dialog below.
    hood().presetMenuResult (1000, { broken });
    EXPECT_EQ (hood().presetButton.label, "could not load");
    dialogsAnswer (broken);
    hood().presetMenuResult (2, {});
    EXPECT_EQ (hood().presetButton.label, "no Lauvrin preset");
    // A folder that cannot be made: a file stands where it would be.
    folder.getChildFile ("blocked").replaceWithText ("");
    hood().savePresetFile (folder.getChildFile ("blocked").getChildFile ("Out.lauvrin"));
    EXPECT_EQ (hood().presetButton.label, "could not save");
    clipboard = "hello";
    click (hood().pasteButton, { 10.0f, 10.0f });
    EXPECT_EQ (hood().pasteButton.label, "no patch");
    click (hood().copyButton, { 10.0f, 10.0f });
    EXPECT_EQ (hood().copyButton.label, "copied");
    // Neither the failures nor the copy may leave an undo step, as none of them changed the rack.
    EXPECT_EQ (processor->undoCount(), undo);
}

TEST_F (PresetsTest, ACopiedRackPastesIntoAnotherInstanceWithNewUids)
{
    auto rack = rackOf ({ fx::drive, fx::delay, fx::reverb, fx::comb });
    // Variant 9 and the mute differ from what rackOf gives, so the first shows that variants
    // travel and the second that mutes do not.
    rack.slots[1].variant = 9;
    rack.slots[2].mute = true;
    use (rack);
    click (hood().copyButton, { 10.0f, 10.0f });
    // The copied text is a single line without an XML declaration, unlike the preset file, which
    // has both.
    EXPECT_FALSE (clipboard.containsAnyOf ("\r\n"));
    EXPECT_FALSE (clipboard.startsWith ("<?xml"));
    EXPECT_TRUE (clipboard.startsWith ("<LauvrinPatch"));
    EXPECT_FALSE (clipboard.containsIgnoreCase ("mute"));
    const auto copied = processor->rackCopy();

    auto other = makeProcessor();
    auto otherEditor = std::make_unique<LauvrinEditor> (*other);
    ProgramNotices notices (*other);
    const int otherFactory = other->factoryIndex.load();
    // Taken before the paste: the new uids must differ from those of the rack being replaced, and
    // be nonzero.
    const auto replaced = other->rackCopy();
    // Text copied by way of a mail or an editor may gain blank lines and spaces around it; the
    // paste must ignore them.
    clipboard = "\n\n  " + clipboard + "\r\n\n";
    click (otherEditor->hood.pasteButton, { 10.0f, 10.0f });
    const auto pasted = other->rackCopy();
    ASSERT_EQ (pasted.numSlots, 4);
    for (int s = 0; s < 4; ++s)
    {
        EXPECT_EQ (pasted.slots[s].type, copied.slots[s].type);
        EXPECT_EQ (pasted.slots[s].variant, copied.slots[s].variant);
        for (int p = 0; p < 4; ++p)
            EXPECT_FLOAT_EQ (pasted.slots[s].value[p], copied.slots[s].value[p]);
        EXPECT_FALSE (pasted.slots[s].mute);
        EXPECT_NE (pasted.slots[s].uid, 0);
        for (int r = 0; r < replaced.numSlots; ++r)
            EXPECT_NE (pasted.slots[s].uid, replaced.slots[r].uid);
    }
    // Pasting clears the name but leaves the factory index where it was. The host is still told
    // once, and the button keeps its usual label, as no failure was flashed.
    EXPECT_EQ (other->presetNameCopy(), "");
    EXPECT_EQ (other->factoryIndex.load(), otherFactory);
    EXPECT_EQ (notices.count, 1);
    EXPECT_EQ (otherEditor->hood.pasteButton.label, "paste");
    // An editor must be gone before the processor it was built on.
    otherEditor.reset();
}
TEST_F (PresetsTest, ShowingThePresetFolderMakesItAndHandsItToTheSystem)
{
    cskl::test::StandInOpener opener (juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    // The opener records the paths it is handed, which the last check reads back.
    opener.useRecorder();
    const auto folder = lauvrin::presets::userFolder();
    // Removes the folder first, so the command itself has to create it before handing it over.
    folder.deleteRecursively();
    hood().presetMenuResult (3, {});
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (opener.opened(), juce::StringArray (folder.getFullPathName()));
}
} // namespace
} // namespace lvrtest

namespace lvrtest
{
namespace
{
TEST_F (PresetsTest, EscapeFromTheSystemClosesThePresetMenu)
{
    uitest::expectEscapeFromTheSystemToCloseTheMenu (*editor, hood().presetButton);
}
} // namespace
} // namespace lvrtest
