// The whole window: painted headless after a second of audio, its menus, the preset writer and
// the manual.
#include "SollweirRig.h"

#include "common/SystemOpener.h"
#include "common/UserFolders.h"
#include "sollweir/Controls.h"
#include "sollweir/PluginEditor.h"
#include "support/DesktopWindow.h"
#include "support/ProcessorRenderer.h"
#include "support/Signals.h"
#include "support/Snapshot.h"
#include "support/TempHome.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using sollweir_test::Rig;

namespace
{
// A plain copy of what the tests compare in a menu item, so the lines stay valid after the menu
// they came from is gone.
struct MenuLine
{
    int id;
    juce::String text;
    bool ticked, header, separator;
};

std::vector<MenuLine> linesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    // next() must succeed before getItem is used, also for the first item. The iterator does not
    // enter submenus, so only the top level is listed.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.push_back ({ item.itemID, item.text, item.isTicked, item.isSectionHeader, item.isSeparator });
    }
    return lines;
}

class SollweirWindow : public cskl::test::TempHomeTest
{
protected:
    // Both hooks are static and outlive the test. The dialogs set below capture a test's local
    // variables by reference, so one left in place could be called after those are gone.
    void TearDown() override
    {
        SollweirEditor::setDialogForTesting (nullptr);
        cskl::setOpenerProgramForTesting ({});
    }

    // The editor refers to the fixture's processor. Held in a test's local variable, it is
    // destroyed before the rig, as it must be.
    std::unique_ptr<SollweirEditor> open() { return std::make_unique<SollweirEditor> (*rig.processor); }

    Rig rig;
};

TEST_F (SollweirWindow, PaintsTheWholeSheetAfterASecondOfAudio)
{
    cskl::test::ProcessorRenderer host (*rig.processor, 48000.0, 512);
    // 48000 samples at 48 kHz make one second for each of the two channels.
    host.render ({ cskl::test::noise (48000, 3, 0.6f), cskl::test::noise (48000, 4, 0.6f) }, cskl::test::BlockPlan::fixed (512));

    auto editor = open();
    EXPECT_EQ (editor->getWidth(), 520);
    EXPECT_EQ (editor->getHeight(), 700);
    EXPECT_FALSE (editor->isResizable());
    // Timers fire only while the message loop runs, so without this pause the view would be
    // painted before it had taken anything.
    uitest::pumpFor (150); // the tide view's timer takes the frames

    const auto image = cskl::test::snapshot (*editor);
    cskl::test::savePng (image, "sollweir-editor");
    // Plain paper in the middle of the vignette, ink of the crop mark at (10, 8).
    const auto paper = image.getPixelAt (60, 300);
    EXPECT_NEAR (paper.getRed(), 0xF0, 8);
    EXPECT_NEAR (paper.getGreen(), 0xE6, 8);
    EXPECT_LT (image.getPixelAt (10, 8).getBrightness(), paper.getBrightness() - 0.1f);
    // The opposite corner's mark mirrors the first: 520 - 10 and 700 - 8.
    EXPECT_LT (image.getPixelAt (510, 692).getBrightness(), paper.getBrightness() - 0.1f);
}

TEST_F (SollweirWindow, ThePresetMenuListsFactoryAndUserPresetsWithTheCurrentOneTicked)
{
    auto editor = open();
    // buildPresetMenu fills this with the user presets' names. The same list goes back with the
    // chosen id, which is how an id from 1000 up finds its name.
    juce::StringArray names;
    auto lines = linesOf (editor->buildPresetMenu (names));
    // One header, ten factory presets, one separator and two commands. Factory ids start at 1,
    // because a JUCE menu returns 0 when nothing is chosen.
    ASSERT_EQ (lines.size(), 1u + 10u + 1u + 2u) << "no user presets: no header for them";
    EXPECT_TRUE (lines[0].header);
    EXPECT_EQ (lines[0].text, "Factory");
    EXPECT_EQ (lines[1].id, 1);
    EXPECT_EQ (lines[1].text, "Tape Stop");
    EXPECT_TRUE (lines[1].ticked);
    EXPECT_EQ (lines[10].id, 10);
    EXPECT_EQ (lines[10].text, "Hiss and Breath");
    EXPECT_TRUE (lines[11].separator);
    EXPECT_EQ (lines[12].id, 2000);
    EXPECT_EQ (lines[12].text, juce::String (juce::CharPointer_UTF8 ("Save preset\xe2\x80\xa6")));
    EXPECT_EQ (lines[13].id, 2001);
    EXPECT_EQ (lines[13].text, "Show preset folder");

    // A user preset named like a factory one: its own item is ticked.
    ASSERT_EQ (rig.processor->presets.save ("Seasick"), "Seasick");
    // Saved second but listed first below: the order ignores case, as a plain byte comparison
    // would put "Seasick" before "b".
    ASSERT_EQ (rig.processor->presets.save ("b"), "b");
    rig.processor->presets.loadUser ("Seasick");
    lines = linesOf (editor->buildPresetMenu (names));
    ASSERT_EQ (names.joinIntoString ("|"), "b|Seasick");
    // The tick must depend on where the preset came from, not on its name alone.
    EXPECT_FALSE (lines[6].ticked) << lines[6].text;
    // With user presets present, their header comes right after the ten factory items, and their
    // ids count up from 1000 in the order of names.
    EXPECT_TRUE (lines[11].header);
    EXPECT_EQ (lines[11].text, "My presets");
    EXPECT_EQ (lines[12].id, 1000);
    EXPECT_EQ (lines[13].id, 1001);
    EXPECT_TRUE (lines[13].ticked);

    editor->handlePresetMenuResult (4, names);
    EXPECT_EQ (rig.processor->presets.getCurrentName(), "Nervous Tape");
    editor->handlePresetMenuResult (1000, names);
    EXPECT_EQ (rig.processor->presets.getCurrentName(), "b");
    // 0 is a dismissed menu, and 1002 would be a third name where the list has two. Both must
    // leave the current preset alone.
    editor->handlePresetMenuResult (0, names);
    editor->handlePresetMenuResult (1002, names);
    EXPECT_EQ (rig.processor->presets.getCurrentName(), "b");

    const auto help = linesOf (SollweirEditor::buildHelpMenu());
    ASSERT_EQ (help.size(), 1u);
    EXPECT_EQ (help[0].id, 1);
    EXPECT_EQ (help[0].text, "Manual");
}

// The writer's file is read back by the loader, under the name the file gets.
TEST_F (SollweirWindow, SavingWritesAPresetFileTheLoaderReadsBack)
{
    auto editor = open();
    // Program 6 supplies the name the dialog proposes and all values but mix, which is edited so
    // that the file must hold the current state and not just the factory one.
    rig.processor->setCurrentProgram (6);
    rig.set ("mix", 0.42f);
    const auto folder = rig.processor->presets.folder;

    juce::String askedTitle, askedPattern;
    juce::File proposed;
    // Stands in for the file chooser: it records what the user would have been asked and answers
    // with a name whose wrong extension the writer must replace.
    SollweirEditor::setDialogForTesting ([&] (const juce::String& title, const juce::File& file, const juce::String& pattern)
    {
        askedTitle = title;
        proposed = file;
        askedPattern = pattern;
        return folder.getChildFile ("my take.wav");
    });
    editor->handlePresetMenuResult (2000, {});
    EXPECT_EQ (askedTitle, "Save preset");
    EXPECT_EQ (askedPattern, "*.slwpreset");
    EXPECT_EQ (proposed, folder.getChildFile ("Tidal Chorus.slwpreset"));

    const auto file = folder.getChildFile ("my take.slwpreset");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (rig.processor->presets.getCurrentName(), "my take");
    const auto text = file.loadFileAsString();
    // The start is compared exactly, including the CRLF line ends, the blank line and the name
    // taken from the file, not from the program it began as.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<SollweirPreset name=\"my take\" version=\"1.1\">\r\n"))
        << text;
    // The float 0.42f written out as a double, hence the long digits.
    EXPECT_TRUE (text.contains ("  <PARAM id=\"mix\" value=\"0.4199999868869781\"/>\r\n")) << text;
    // The first PARAM of any kind is also the one for rate, so rate leads the list.
    EXPECT_EQ (text.indexOf ("<PARAM"), text.indexOf ("<PARAM id=\"rate\""));
    // Volume is not part of a preset.
    EXPECT_FALSE (text.contains ("volume"));

    // A second processor with its own state, so the values can only have come from the file. Mix
    // shows the edit, damp the value of program 6.
    Rig other;
    other.processor->presets.loadUser ("my take");
    EXPECT_FLOAT_EQ (other.value ("mix"), 0.42f);
    EXPECT_FLOAT_EQ (other.value ("damp"), 0.85f);

    // Only blanks before the extension: nothing is written and the name stays.
    SollweirEditor::setDialogForTesting ([&] (auto&&...) { return folder.getChildFile ("   .wav"); });
    editor->savePreset();
    EXPECT_EQ (rig.processor->presets.getCurrentName(), "my take");
    EXPECT_EQ (rig.processor->presets.getUserNames().joinIntoString ("|"), "my take");
}

TEST_F (SollweirWindow, TheManualIsWrittenOnceAndReusedOrOfferedForSaving)
{
    auto editor = open();
    // This program does nothing and exits with success, so the opening counts as done without a
    // viewer appearing.
    cskl::setOpenerProgramForTesting ("/bin/true");
    editor->openManual();
    const auto copy = cskl::privateTemporaryFolder().getChildFile (SollweirEditor::manualFileName);
    ASSERT_TRUE (copy.existsAsFile());
    EXPECT_TRUE (copy.loadFileAsString().startsWith ("%PDF"));
    // The inode number identifies the file itself. Replacing the copy with a newly written file
    // would normally change it, even if the contents were the same.
    struct stat first {};
    ::stat (copy.getFullPathName().toRawUTF8(), &first);

    editor->openManual();
    struct stat second {};
    ::stat (copy.getFullPathName().toRawUTF8(), &second);
    EXPECT_EQ (first.st_ino, second.st_ino) << "a copy that holds the manual is reused";

    // A damaged copy of the same size is written again.
    juce::MemoryBlock bytes;
    copy.loadFileAsData (bytes);
    // Flipping bits in the middle byte always changes it while the length and the "%PDF" start
    // stay as they were, so only a check of the contents can notice.
    static_cast<char*> (bytes.getData())[bytes.getSize() / 2] ^= 0x55;
    copy.replaceWithData (bytes.getData(), bytes.getSize());
    editor->openManual();
    juce::MemoryBlock again;
    copy.loadFileAsData (again);
    EXPECT_NE (again, bytes);

    // No viewer can be started: the save dialog is offered, and cancelling leaves nothing else behind.
    cskl::setOpenerProgramForTesting (tempHome.home().getChildFile ("no-such-opener").getFullPathName());
    juce::String title;
    SollweirEditor::setDialogForTesting ([&] (const juce::String& t, const juce::File&, const juce::String&)
    {
        title = t;
        // An empty File is what a cancelled dialog gives.
        return juce::File();
    });
    editor->openManual();
    EXPECT_EQ (title, "Save the Sollwyre manual");
}
} // namespace

namespace
{
TEST_F (SollweirWindow, EscapeFromTheSystemClosesThePresetMenu)
{
    auto editor = open();
    // The strip is the editor's own: found among its children by its kind.
    juce::Component* strip = nullptr;
    // The editor offers the strip only as a plain child component, so the cast picks it out.
    for (auto* child : editor->getChildren())
        if (dynamic_cast<slw::ui::PresetStrip*> (child) != nullptr)
            strip = child;
    // Stops here if no strip was found, since the next line dereferences the pointer.
    ASSERT_NE (strip, nullptr);
    uitest::expectEscapeFromTheSystemToCloseTheMenu (*editor, *strip);
}
} // namespace
