// Presets in the editor: the preset menu, the question before a morph preset replaces an edited
// pair, the chevrons, the single and morph files the save dialog writes, copy and paste, and the
// manual.
#include "EditorRig.h"
#include "support/DesktopWindow.h"

#include "pellonar/processor/FactoryPresets.h"
#include "pellonar/processor/PresetXml.h"

#include <cstring>

namespace
{
using plntest::EditorTest;
using plntest::menuLines;

// The three bytes are the UTF-8 form of the one character U+2026. They go through fromUTF8 because
// juce::String expects plain ASCII when it is built from a char literal.
const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

// The save hook is static on PellonarEditor and its lambda captures this fixture, so it must not
// outlive a test. The EditorTest destructor clears it, which is why the tests install it and leave
// it in place.
class EditorPresets : public EditorTest
{
protected:
    // The save dialog answers with this file.
    void answerSaveDialog (const juce::File& file)
    {
        // The file is captured by value because the lambda runs later, inside savePreset, when the
        // argument of this helper may be gone. The three arguments are kept so that a test can
        // check what the dialog would have shown.
        PellonarEditor::setSaveDialogForTesting ([this, file] (const juce::String& t, const juce::File& p, const juce::String& f)
        {
            title = t;
            proposed = p;
            pattern = f;
            return file;
        });
    }

    // Scans in table order; an empty category matches any category. Callers add 1 to get a menu
    // result, so the -1 for "not found" would become 0, which loads nothing.
    int firstFactory (bool morph, const juce::String& category = {})
    {
        const auto& table = pln::factoryPresets();
        for (int i = 0; i < (int) table.size(); ++i)
            if (table[(size_t) i].isMorph() == morph && (category.isEmpty() || category == table[(size_t) i].category))
                return i;
        return -1;
    }

    juce::File folder() const { return processor->presets.folder; }

    // What the save dialog was last given; empty until savePreset reaches the hook.
    juce::String title, pattern;
    juce::File proposed;
};

// In the lines, "# " marks a header, "> " a submenu and "-" a separator; an item shows its result
// number before its name. Factory presets use table index + 1, user presets 1000 + their index in
// the list passed in, and the commands 2000 to 2002.
TEST_F (EditorPresets, TheMenuListsTheFactoryByCategoryThenMyPresetsThenTheCommands)
{
    const auto& table = pln::factoryPresets();
    EXPECT_EQ ((int) table.size(), 81);

    auto lines = menuLines (editor->createPresetMenu ({}));
    EXPECT_EQ (lines[0], "# Factory");
    for (int c = 0; c < 8; ++c)
        EXPECT_TRUE (lines[c + 1].startsWith ("> " + pln::factoryCategories()[c])) << c;
    EXPECT_TRUE (lines[1].endsWith ("(ticked)")); // factory preset 0, the current one, is a guitar sound
    // With an empty list of user names the whole section is left out, header included.
    EXPECT_FALSE (lines.contains ("# My presets"));
    const juce::StringArray commands { "-", "2000 Save preset" + ellipsis, "2002 Save morph preset (A and B)" + ellipsis,
                                       "2001 Show preset folder" };
    // The commands are compared as the last four lines, so the check holds however many lines come
    // before them.
    EXPECT_EQ (juce::StringArray (lines.begin() + lines.size() - 4, 4), commands);

    // Inside a category: single presets in table order, then the morph header and the morph presets.
    const auto all = menuLines (editor->createPresetMenu ({}), true);
    // The second argument of menuLines opens up the submenus, so this finds the first morph header
    // in the expanded menu. It must belong to the category of the first morph preset in the table.
    const int header = all.indexOf (juce::String::fromUTF8 ("# Morph (A \xe2\x86\x92 B)"));
    ASSERT_GT (header, 0);
    const int firstMorph = firstFactory (true, table[(size_t) firstFactory (true)].category);
    EXPECT_EQ (all[header + 1], juce::String (firstMorph + 1) + " " + table[(size_t) firstMorph].name);
    int items = 0;
    // getIntValue reads leading digits and gives 0 for text such as "# Factory", so headers,
    // submenus and separators drop out, and the commands from 2000 up lie outside the range.
    for (const auto& line : all)
        items += line.getIntValue() >= 1 && line.getIntValue() <= 81 ? 1 : 0;
    EXPECT_EQ (items, 81);

    // Two user files, one named like the current factory preset: only the user item is ticked.
    const auto factoryName = processor->presets.getCurrentName();
    // Writing the files loads nothing: the current name stays the factory name, which now fits two
    // menu entries.
    plntest::writeUserPreset (*processor, factoryName + ".plnpreset", processor->presets.toText());
    plntest::writeUserPreset (*processor, "Zed.plnpreset", processor->presets.toText());
    const auto names = processor->presets.getUserNames();
    // The list given here fixes the meaning of the results from 1000 up, so presetMenuResult has
    // to be given the same list as the menu.
    lines = menuLines (editor->createPresetMenu (names));
    const int mine = lines.indexOf ("# My presets");
    ASSERT_GT (mine, 0);
    EXPECT_EQ (lines[mine + 1], "1000 " + factoryName + " (ticked)");
    EXPECT_EQ (lines[mine + 2], "1001 Zed");
    EXPECT_FALSE (lines[1].endsWith ("(ticked)"));
}

TEST_F (EditorPresets, ChoosingFromTheMenuLoadsAsOneStep)
{
    const int single = firstFactory (false);
    set ("kaputt", 0.9f);
    // With single at 0 the result is 2, which is table index 1. The check below therefore also
    // relies on the table starting with a single preset.
    editor->presetMenuResult (single + 1 + 1, {}); // the second factory preset
    EXPECT_EQ (processor->presets.getCurrentName(), pln::factoryPresets()[1].name);
    EXPECT_EQ (processor->undoStack.size(), 1u);

    // The name inside the file is "x" and differs from the file name on purpose: the current name
    // must come from the file name.
    plntest::writeUserPreset (*processor, "Mine.plnpreset", "<PellonarPreset name=\"x\"><PARAM id=\"kaputt\" value=\"0.33\"/></PellonarPreset>");
    editor->presetMenuResult (1000, { "Mine" });
    EXPECT_EQ (processor->presets.getCurrentName(), "Mine");
    EXPECT_NEAR (value ("kaputt"), 0.33f, 1e-5f);
    EXPECT_EQ (processor->undoStack.size(), 2u);

    // 1001 means index 1 in a list of one name, so it has to be ignored and not read past the end.
    // 0 is the result of a menu closed without a choice. Neither may leave an undo step.
    editor->presetMenuResult (1001, { "Mine" }); // beyond the kept list
    editor->presetMenuResult (0, { "Mine" });
    EXPECT_EQ (processor->undoStack.size(), 2u);
}

TEST_F (EditorPresets, AMorphPresetAsksOnlyBeforeReplacingAnEditedPair)
{
    int asked = 0;
    int answer = 2;
    // The lambda holds both variables by reference, so changing answer later in the test changes
    // the next reply. It starts at 2, which is Cancel.
    PellonarEditor::setConfirmationForTesting ([&] { ++asked; return answer; });
    const int morphA = firstFactory (true);
    const auto& table = pln::factoryPresets();
    int morphB = -1;
    // Stops at the first morph preset after morphA, so the two loads below really change the pair.
    for (int i = morphA + 1; i < (int) table.size() && morphB < 0; ++i)
        if (table[(size_t) i].isMorph())
            morphB = i;

    // No other sound: nothing to lose.
    editor->presetMenuResult (morphA + 1, {});
    EXPECT_EQ (asked, 0);
    EXPECT_EQ (processor->presets.getCurrentName(), table[(size_t) morphA].name);

    // Right after a pair load nothing is asked; after an edit the user is asked, and Cancel keeps both.
    editor->presetMenuResult (morphB + 1, {});
    EXPECT_EQ (asked, 0);
    set ("kaputt", 0.77f);
    // Cancel has to leave both slots alone: kaputt at 0.77 stands for the edited sound and this
    // text for the other one.
    const auto other = processor->presets.getOther();
    editor->presetMenuResult (morphA + 1, {});
    EXPECT_EQ (asked, 1);
    EXPECT_NEAR (value ("kaputt"), 0.77f, 1e-5f);
    EXPECT_EQ (processor->presets.getOther(), other);

    answer = 1; // "Replace both sounds"
    editor->presetMenuResult (morphA + 1, {});
    EXPECT_EQ (asked, 2);
    EXPECT_EQ (processor->presets.getCurrentName(), table[(size_t) morphA].name);

    // After "Copy A to B" both slots hold the same sound: nothing is asked.
    set ("kaputt", 0.5f);
    // The edit to 0.5 would bring up the question, as the edit to 0.77 did. Copying over the other
    // slot is what makes it unnecessary.
    editor->abMenuResult (1);
    editor->presetMenuResult (morphB + 1, {});
    EXPECT_EQ (asked, 2);

    // A single preset never asks.
    set ("kaputt", 0.2f);
    // The pair is edited again, the state that led to the question before, so the unchanged count
    // shows that the kind of preset chosen decides too.
    editor->presetMenuResult (firstFactory (false) + 1, {});
    EXPECT_EQ (asked, 2);
}

TEST_F (EditorPresets, TheChevronsStepThroughFactoryAndUserPresets)
{
    // Starting from index 0, +1 goes to 1, -1 back to 0, and the second -1 wraps round to the last
    // entry. There are no user files here, so the last factory preset is the end of the ring. Each
    // step is an undo step of its own, hence 3.
    editor->presetStrip.onStep (+1);
    EXPECT_EQ (processor->presets.getCurrentName(), pln::factoryPresets()[1].name);
    editor->presetStrip.onStep (-1);
    editor->presetStrip.onStep (-1);
    EXPECT_EQ (processor->presets.getCurrentName(), pln::factoryPresets().back().name);
    EXPECT_EQ (processor->undoStack.size(), 3u);
}

TEST_F (EditorPresets, ASinglePresetIsWrittenInTheFileFormAndNamesTheSound)
{
    set ("kaputt", 0.25f);
    set ("output", -3.0f); // a setup parameter: never in a preset
    // The chosen name has a foreign extension. It must be replaced by .plnpreset, not kept or
    // added to, so no file may appear under the chosen name.
    answerSaveDialog (folder().getChildFile ("My Sound.xml"));
    editor->savePreset (false);

    EXPECT_EQ (title, "Save preset");
    EXPECT_EQ (pattern, "*.plnpreset");
    // The proposal is built from the current preset's name, passed through createLegalFileName
    // because a preset name may hold characters that a file name cannot.
    EXPECT_EQ (proposed, folder().getChildFile (juce::File::createLegalFileName (pln::factoryPresets()[0].name) + ".plnpreset"));

    const auto file = folder().getChildFile ("My Sound.plnpreset");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (folder().getChildFile ("My Sound.xml").exists());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (text.contains ("<PellonarPreset name=\"My Sound\" version=\"1.0\">"));
    // Comparing the whole text with the writer's own output also catches extra or missing
    // parameters, which the partial checks around it would let through.
    EXPECT_EQ (text, pln::presetxml::fileText (*pln::soundXml (processor->tree, "My Sound")));
    EXPECT_FALSE (text.contains ("\"output\""));
    EXPECT_EQ (processor->presets.getCurrentName(), "My Sound");

    // It loads back as the same sound.
    set ("kaputt", 0.9f);
    processor->presets.loadUser ("My Sound");
    EXPECT_NEAR (value ("kaputt"), 0.25f, 1e-6f);
}

TEST_F (EditorPresets, AMorphPresetHoldsSoundAThenSoundBWithTheGlideSettings)
{
    set ("kaputt", 0.1f);
    // The first argument keeps slot A as the edited one and the text fills the other slot. toText
    // takes the live parameters, so B must be stored before kaputt is changed for A.
    processor->presets.setSlots (0, processor->presets.toText()); // B = kaputt 0.1
    set ("kaputt", 0.2f);                                         // A = kaputt 0.2
    set ("morphBars", 4.0f);
    set ("morphSeconds", 2.5f);
    set ("morphAuto", 1.0f);
    set ("morphShape", 1.0f);
    // Saving while B is heard checks that the file is ordered by slot and not by which sound is
    // active: A still has to come first.
    processor->presets.setActive (1); // now B is heard
    ASSERT_NEAR (value ("kaputt"), 0.1f, 1e-6f);

    // A name without an extension gets .plnpreset added.
    answerSaveDialog (folder().getChildFile ("Pair"));
    editor->savePreset (true);
    EXPECT_EQ (title, "Save morph preset (sound A and sound B)");

    const auto text = folder().getChildFile ("Pair.plnpreset").loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (text.contains ("\r\n<PellonarPreset name=\"Pair\" version=\"1.0\" morph=\"1\" glideSync=\"0\""));
    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    juce::StringArray attributes;
    for (int i = 0; i < root->getNumAttributes(); ++i)
        attributes.add (root->getAttributeName (i) + "=" + root->getAttributeValue (i));
    // The list is compared in order, so this fixes the order of the attributes as well as their
    // values. glideSync is not set in this test; its 0 is the starting value.
    EXPECT_EQ (attributes, juce::StringArray ({ "name=Pair", "version=1.0", "morph=1", "glideSync=0", "glideBars=4",
                                                "glideSeconds=2.5", "auto=1", "autoShape=1" }));
    const auto* b = root->getChildByName ("B");
    ASSERT_NE (b, nullptr);
    // A's parameters sit directly under the root and B follows them as the last child. Reading the
    // root must therefore give 0.2 and not pick up the 0.1 inside B.
    EXPECT_EQ (root->getChildElement (root->getNumChildElements() - 1), b);
    EXPECT_NEAR ((double) pln::presetxml::readSound (*root)["kaputt"], 0.2, 1e-6);
    EXPECT_NEAR ((double) pln::presetxml::readSound (*b)["kaputt"], 0.1, 1e-6);
    EXPECT_EQ (processor->presets.getCurrentName(), "Pair");
    // After the save the pair in memory counts as the loaded one, because its key is the one
    // remembered.
    EXPECT_EQ (processor->presets.loadedKey.get(), processor->presets.pairKey());

    // Without another sound the current one is written as both.
    auto fresh = plntest::makeProcessor();
    // Declared after the processor it refers to, so it is destroyed before it.
    PellonarEditor lone (*fresh);
    answerSaveDialog (folder().getChildFile ("Lone.plnpreset"));
    lone.savePreset (true);
    const auto loneRoot = juce::parseXML (folder().getChildFile ("Lone.plnpreset"));
    ASSERT_NE (loneRoot, nullptr);
    // The root also carries the morph attributes and the B element, so the two texts are compared
    // through soundOnly.
    EXPECT_EQ (pln::soundOnly (loneRoot->toString()), pln::soundOnly (loneRoot->getChildByName ("B")->toString()));
}

TEST_F (EditorPresets, ANameTheStoreWouldChangeIsCleanedAndNeverReplacesAnotherFile)
{
    folder().createDirectory();
    // "#" is dropped and outer spaces are trimmed. In "...plnpreset" the part before the extension
    // is "..", and in the last case only spaces; cleaning leaves nothing of either, so no preset
    // is written.
    const struct
    {
        const char* chosen;
        const char* written; // empty: nothing written
    } cases[] = { { "Take #2.plnpreset", "Take 2.plnpreset" }, { " Padded .plnpreset", "Padded.plnpreset" },
                  { "...plnpreset", "" }, { "  .plnpreset", "" } };
    for (const auto& c : cases)
    {
        // A refused name must leave the current preset as it was. By the third case that is
        // "Padded", from the case before.
        const auto before = processor->presets.getCurrentName();
        answerSaveDialog (folder().getChildFile (c.chosen));
        editor->savePreset (false);
        if (juce::String (c.written).isEmpty())
        {
            EXPECT_EQ (processor->presets.getCurrentName(), before) << c.chosen;
            continue;
        }
        const auto name = juce::File (folder().getChildFile (c.written)).getFileNameWithoutExtension();
        EXPECT_TRUE (folder().getChildFile (c.written).existsAsFile()) << c.chosen;
        EXPECT_EQ (processor->presets.getCurrentName(), name) << c.chosen;
        // The store must find the preset under the very name it now shows, or the menu could not
        // tick it or load it again.
        EXPECT_TRUE (processor->presets.isUserPreset (name)) << c.chosen;
    }

    // "Take #2" again: "Take 2" exists now, and the cleaned name is not what was typed.
    folder().getChildFile ("Take 2.plnpreset").replaceWithText ("mine");
    answerSaveDialog (folder().getChildFile ("Take #2.plnpreset"));
    editor->savePreset (false);
    EXPECT_EQ (folder().getChildFile ("Take 2.plnpreset").loadFileAsString(), "mine");
}

TEST_F (EditorPresets, ShowPresetFolderMakesItAndHandsItToTheSystem)
{
    useFakeOpener();
    // The folder is not made when the processor or the editor is created, so the command has to
    // create it before opening it.
    ASSERT_FALSE (folder().exists());
    editor->presetMenuResult (2001, {});
    EXPECT_TRUE (folder().isDirectory());
    EXPECT_EQ (opened(), juce::StringArray (folder().getFullPathName()));
}

TEST_F (EditorPresets, CopyAndPasteCarryTheSoundAsText)
{
    set ("kaputt", 0.42f);
    editor->copyButton.onClick();
    EXPECT_EQ (clipboard, processor->presets.toText());

    set ("kaputt", 0.1f);
    editor->pasteButton.onClick();
    EXPECT_NEAR (value ("kaputt"), 0.42f, 1e-6f);
    EXPECT_EQ (processor->presets.getCurrentName(), "pasted sound");

    // Unreadable text must change nothing. kaputt is set to 0.1 again first, so a repeat of the
    // earlier paste would show up as 0.42.
    clipboard = "not a sound";
    set ("kaputt", 0.1f);
    editor->pasteButton.onClick();
    EXPECT_NEAR (value ("kaputt"), 0.1f, 1e-6f);
}

TEST_F (EditorPresets, TheManualIsCopiedOnceReusedAndRewrittenWhenStale)
{
    const auto [data, size] = PellonarEditor::embeddedManual();
    ASSERT_NE (data, nullptr);
    ASSERT_GT (size, 1000);
    EXPECT_EQ (std::memcmp (data, "%PDF-", 5), 0);
    // Holds its own copy of the embedded bytes, to compare with what is on disk.
    const juce::MemoryBlock manual (data, (size_t) size);
    const auto copy = cskl::privateTemporaryFolder().getChildFile ("Pellonar 1.0 Manual.pdf");

    useFakeOpener();
    editor->helpMenuResult (1);
    juce::MemoryBlock held;
    copy.loadFileAsData (held);
    EXPECT_EQ (held, manual);
    EXPECT_EQ (opened(), juce::StringArray (copy.getFullPathName()));

    // juce::Time counts months from 0, so this is 1 January 2001. Writing the file again would
    // move its time to the present, so an unchanged stamp proves that the copy was reused.
    const auto stamp = juce::Time (2001, 0, 1, 0, 0);
    ASSERT_TRUE (copy.setLastModificationTime (stamp));
    editor->openManual();
    EXPECT_EQ (copy.getLastModificationTime(), stamp); // reused

    juce::MemoryBlock stale (manual);
    // One bit is flipped in the middle and the size stays the same, so only a comparison of the
    // contents can tell that the copy is stale.
    static_cast<char*> (stale.getData())[size / 2] ^= 1;
    copy.replaceWithData (stale.getData(), stale.getSize());
    editor->openManual();
    // A new block is needed because loadFileAsData appends to what its block already holds.
    juce::MemoryBlock rewritten;
    copy.loadFileAsData (rewritten);
    EXPECT_EQ (rewritten, manual);
}

TEST_F (EditorPresets, WhenNothingOpensTheManualASaveDialogOffersIt)
{
    useNoOpener();
    const auto chosen = tempHome.home().getChildFile ("manual.pdf");
    juce::String t;
    juce::File p;
    // The lambda's title and proposed are its own parameters and hide the fixture's members. It
    // refers to locals of this test and stays installed until the fixture is destroyed, so nothing
    // may open the dialog after the test body ends.
    cskl::setManualSaveDialogForTesting ([&] (const juce::String& title, const juce::File& proposed, const juce::String&)
    {
        t = title;
        p = proposed;
        return chosen;
    });
    editor->openManual();
    EXPECT_EQ (t, "Save the Pellonar manual");
    EXPECT_EQ (p.getFileName(), "Pellonar 1.0 Manual.pdf");
    const auto [data, size] = PellonarEditor::embeddedManual();
    EXPECT_EQ (chosen.getSize(), (juce::int64) size);
}
} // namespace

namespace
{
TEST_F (EditorPresets, EscapeFromTheSystemClosesThePresetMenu)
{
    // The steps are in the shared helper; this test supplies the editor and the strip whose menu
    // is to close.
    uitest::expectEscapeFromTheSystemToCloseTheMenu (*editor, editor->presetStrip);
}
} // namespace
