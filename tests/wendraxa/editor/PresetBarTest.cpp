// The preset bar: its menu, the ticks, stepping, reloading, copy and paste, what the host is told,
// and saving into a chosen folder.
#include "EditorRig.h"

#include "common/ClipboardText.h"
#include "wendraxa/engine/UserPresets.h"

namespace
{
using wnd::test::EditorTest;

// Stands in for the host as a listener on the processor and counts the notices that say the
// current program changed. Tests compare the count before and after an action, so a load that
// should tell the host and a paste or save that should not can be told apart.
class HostNotices : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    // A notice with only other flags set, such as latency or parameter info, leaves the count
    // alone.
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++programChanges;
    }
    int programChanges = 0;
};

// Fixture for the tests below. The base class has the processor and the editor up before this
// constructor's body runs, so the body can hook into both: a listener for what the host hears, a
// string in place of the clipboard, and a list for refused saves.
class PresetBarTest : public EditorTest
{
protected:
    PresetBarTest()
    {
        processor().addListener(&host);
        // Copy and paste go to the string member, so a test neither reads nor overwrites the
        // clipboard of the machine it runs on.
        cskl::clipboard::setForTesting([this] { return clipboard; }, [this](const juce::String& t) { clipboard = t; });
        bar().tellNotSaved = [this](const juce::String& message) { notSaved.add(message); };
    }
    ~PresetBarTest() override
    {
        // The installed functions and the listener point into this fixture. The destructor's body
        // runs before the members are destroyed and before the base class takes the processor
        // down, so both are detached here while everything still exists.
        cskl::clipboard::setForTesting({}, {});
        processor().removeListener(&host);
    }
    // Looked up through the editor on each call instead of kept as a reference, so it follows
    // whichever editor the fixture holds at that moment.
    wnd::ui::PresetBar& bar() { return editor->presetBar; }
    juce::String shown() { return bar().combo.getText(); }
    // Writes a minimal preset that sets one value, cheek at 90, by which a test can tell that this
    // file was really loaded. The assertion inside only leaves this helper: the test is marked
    // failed, but its next lines still run.
    void writeUserFile(const juce::String& name)
    {
        wnd::presets::folder().createDirectory();
        ASSERT_TRUE(wnd::presets::folder().getChildFile(name + ".wendraxa").replaceWithText("<WendraxaPreset version=\"1.0\" cheek=\"90.0\"/>"));
    }

    HostNotices host;
    juce::String clipboard;
    juce::StringArray notSaved; // what the user was told when a save wrote nothing
};

TEST_F(PresetBarTest, TheMenuGroupsTheFactorySoundsByMoodWithTheirInstruments)
{
    bar().refresh();
    // The number is the item's id, the one choose() takes. For factory sounds it is the program
    // index plus one (Echo Chamber is 5 here and program 4 for the host), which is why ids run out
    // of order within a mood.
    const juce::StringArray expected{
        "1 Conversation", "-", "> Mild",
        "2 Polite Colleague [guitar]", "11 Harmony Twin [guitar]", "12 Cathedral Lead [guitar]", "8 Halo [vocals]",
        "13 Angel Echo [vocals]", "7 Fog Bank [keys & pads]", "14 Snow Globe [keys & pads]",
        "5 Echo Chamber [drums & loops]", "15 Dub Room [drums & loops]", "> Lively",
        "3 Know-It-All [guitar]", "16 Backwards Solo [guitar]", "9 Ghost Choir [vocals]", "17 Whisper Back [vocals]",
        "10 Endless Prayer [keys & pads]", "18 Northern Lights [keys & pads]", "19 Music Box [keys & pads]",
        "20 Stutter [drums & loops]", "21 Backwards Sky [sound design]", "22 Inhale [sound design]", "> Wild",
        "23 Tongues [vocals]", "24 Broken Tape [drums & loops]", "4 Drunk Uncle [sound design]",
        "6 Haunted Room [sound design]", "25 Seagulls [sound design]", "26 Gulls in the Haze [sound design]",
        "27 Aviary [sound design]", "28 Tape Loops [sound design]", "29 Melting Clock [sound design]", "-",
        "900 Copy the sound", "901 Paste the sound"};
    juce::StringArray lines;
    // Passing true makes the iterator go into submenus, so each mood's heading is followed by its
    // sounds and the nested menu compares as one flat list.
    for (juce::PopupMenu::MenuItemIterator it(*bar().combo.getRootMenu(), true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            lines.add("-");
        else if (item.subMenu != nullptr)
            lines.add("> " + item.text);
        else
            lines.add(juce::String(item.itemID) + " " + item.text
                      + (item.shortcutKeyDescription.isEmpty() ? "" : " [" + item.shortcutKeyDescription + "]"));
    }
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(bar().combo.getSelectedId(), 1);
    EXPECT_EQ(shown(), "Conversation");

    // Ticks: the current sound and the mood holding it.
    bar().choose(8);
    EXPECT_EQ(processor().getPresetName(), "Halo");
    const auto ticked = uitest::menuLines(bar().combo.tickedMenu(), true);
    EXPECT_TRUE(ticked.contains("> Mild (ticked)"));
    EXPECT_TRUE(ticked.contains("8 Halo (ticked)"));
    EXPECT_TRUE(ticked.contains("> Lively"));
    EXPECT_TRUE(ticked.contains("1 Conversation"));
    // Exactly two ticks, Mild and Halo: the count catches a tick left behind on an earlier sound,
    // which the checks by name would miss.
    int tickedCount = 0;
    for (const auto& line : ticked)
        tickedCount += line.endsWith("(ticked)") ? 1 : 0;
    EXPECT_EQ(tickedCount, 2);
}

TEST_F(PresetBarTest, ArrowsStepThroughTheMenuAndWrap)
{
    bar().prevButton.onClick();
    EXPECT_EQ(processor().getPresetName(), "Melting Clock");
    bar().nextButton.onClick();
    EXPECT_EQ(processor().getPresetName(), "Conversation");
    bar().nextButton.onClick();
    EXPECT_EQ(processor().getPresetName(), "Polite Colleague");
    // One notice for each of the three steps, the two that wrap included.
    EXPECT_EQ(host.programChanges, 3);

    // Written in the order a plain text sort would give, since "1" comes before "2". Natural
    // sorting compares 2 with 10 and puts "Take 2" first, so the two orders can be told apart.
    writeUserFile("Take 10");
    writeUserFile("Take 2");
    // Back to the first sound, so that the step before it wraps to the very end, past the factory
    // sounds to the user files. Nothing here calls refresh(): the bar has to pick up the new files
    // by itself.
    bar().choose(1);
    bar().prevButton.onClick();
    EXPECT_EQ(processor().getPresetName(), "Take 10"); // the last user file, sorted naturally
    EXPECT_EQ(bar().userFiles[0].getFileNameWithoutExtension(), "Take 2");
    EXPECT_NEAR(processor().parameters.getRawParameterValue("cheek")->load(), 90.0f, 1e-4f);
}

TEST_F(PresetBarTest, ReselectingReloadsAsOneStep)
{
    bar().choose(2);
    const auto loaded = processor().snapshot();
    // Taken before cheek is moved by hand, so the move and the reload together may add only one
    // undo entry.
    const auto steps = processor().undoList.size();
    auto& cheek = *processor().parameters.getParameter("cheek");
    cheek.setValueNotifyingHost(0.99f);
    // Picks the id that is already selected, by the path a click in the menu takes. A plain
    // selection of the same id would be no change to a combo box and would load nothing.
    bar().combo.menuResult(bar().combo.getSelectedId());
    EXPECT_EQ(processor().snapshot(), loaded);
    EXPECT_EQ(processor().undoList.size(), steps + 1);
    EXPECT_FALSE(processor().editOpen);
}

TEST_F(PresetBarTest, APasteShowsPastedSoundWithNothingSelectedAndBothArrowsLoadConversation)
{
    bar().choose(3);
    bar().choose(900);
    EXPECT_TRUE(clipboard.contains("WendraxaPreset"));
    // Read after the copy, so that only the load of sound 1 and the paste that follows fall into
    // the difference.
    const int notices = host.programChanges;
    bar().choose(1);
    bar().choose(901);
    EXPECT_EQ(host.programChanges, notices + 1); // the factory load told the host, the paste did not
    EXPECT_EQ(processor().getPresetName(), "pasted sound");
    EXPECT_EQ(shown(), "pasted sound");
    // Zero is the combo box's id for no selection: a pasted sound belongs to no menu entry.
    EXPECT_EQ(bar().combo.getSelectedId(), 0);

    for (int direction : {-1, 1})
    {
        // Pasted anew for each direction. After the first step Conversation is selected, and a
        // step from there would lead to a neighbour instead.
        bar().choose(901);
        bar().step(direction);
        EXPECT_EQ(processor().getPresetName(), "Conversation");
    }
}

TEST_F(PresetBarTest, SavingWritesIntoTheChosenFolderAndAsksBeforeReplacingAFileTheExtensionReached)
{
    const auto elsewhere = tempHome.home().getChildFile("elsewhere");
    ASSERT_TRUE(elsewhere.createDirectory());
    juce::File start;
    juce::File answer = elsewhere.getChildFile("Lead");
    int questions = 0;
    bool replace = false;
    // Answers at once with whatever "answer" holds at the time of the click; the capture is by
    // reference, so later assignments change the next reply. "start" keeps the file the bar
    // proposed to the dialog.
    bar().askSaveFile = [&](const juce::File& s, std::function<void(const juce::File&)> done)
    {
        start = s;
        done(answer);
    };
    bar().askOverwrite = [&](const juce::File&, std::function<void(bool)> done)
    {
        ++questions;
        done(replace);
    };
    const int notices = host.programChanges;

    bar().saveButton.onClick();
    EXPECT_EQ(start, wnd::presets::folder().getChildFile("Conversation.wendraxa"));
    const auto lead = elsewhere.getChildFile("Lead.wendraxa");
    EXPECT_TRUE(lead.existsAsFile());
    EXPECT_EQ(processor().getPresetName(), "Lead");
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(host.programChanges, notices);

    // "Lead" again: its file exists under another name than the one chosen.
    ASSERT_TRUE(lead.replaceWithText("old"));
    bar().saveButton.onClick();
    EXPECT_EQ(questions, 1);
    // The question was answered with no, so the old content must survive.
    EXPECT_EQ(lead.loadFileAsString(), "old");
    replace = true;
    bar().saveButton.onClick();
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(lead.loadFileAsString().contains("WendraxaPreset"));

    // Chosen with its extension: the dialog already asked.
    answer = lead;
    bar().saveButton.onClick();
    EXPECT_EQ(questions, 2);

    // A new file in the preset folder is listed and shown as current.
    answer = wnd::presets::folder().getChildFile("Fresh");
    bar().saveButton.onClick();
    // One file only: the Lead saved elsewhere is not listed, as the list holds the preset folder's
    // files.
    EXPECT_EQ(bar().userFiles.size(), 1);
    EXPECT_EQ(shown(), "Fresh");
    // User files are numbered from 1000, clear of the factory ids and of the copy and paste
    // entries at 900 and 901.
    EXPECT_EQ(bar().combo.getSelectedId(), 1000);
    EXPECT_EQ(host.programChanges, notices);
}

TEST_F(PresetBarTest, ATypedNameGetsThePresetExtensionInPlaceOfAnyOther)
{
    struct Case
    {
        const char* typed;
        const char* file; // empty: nothing is written
    };
    // Another extension is replaced, the preset's own is kept in the case it was typed, and ".txt"
    // has no name in front of the dot, so nothing is left to save under.
    const Case cases[] = {
        {"Lead", "Lead.wendraxa"},
        {"Lead.wendraxa", "Lead.wendraxa"},
        {"Lead.txt", "Lead.wendraxa"},
        {"Lead.WENDRAXA", "Lead.WENDRAXA"},
        {"Lead.Wendraxa", "Lead.Wendraxa"},
        {"Lead.", "Lead.wendraxa"},
        {".txt", ""},
    };
    int questions = 0;
    bar().askOverwrite = [&](const juce::File&, std::function<void(bool)> done)
    {
        ++questions;
        done(true);
    };
    int n = 0;
    for (const auto& c : cases)
    {
        // Each name into a folder of its own, so that no file of an earlier case is there.
        const auto folder = tempHome.home().getChildFile("typed " + juce::String(++n));
        ASSERT_TRUE(folder.createDirectory());
        bar().askSaveFile = [&](const juce::File&, std::function<void(const juce::File&)> done)
        { done(folder.getChildFile(c.typed)); };
        // A marker no case produces: if it is still there after the click, the save did not rename
        // the sound.
        processor().setPresetName("before");

        bar().saveButton.onClick();
        juce::StringArray names;
        for (const auto& file : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
            names.add(file.getFileName());
        const auto written = names.joinIntoString(" | ");
        if (juce::String(c.file).isEmpty())
        {
            EXPECT_EQ(written, "") << c.typed;
            EXPECT_EQ(processor().getPresetName(), "before") << c.typed;
            continue;
        }
        EXPECT_EQ(written, c.file) << c.typed;
        EXPECT_EQ(processor().getPresetName(), "Lead") << c.typed;
    }
    // Each target was new in its empty folder, so there was nothing to ask about.
    EXPECT_EQ(questions, 0);
}

// Regression: "..wendraxa" saved a preset named ".", "..." one named "..", and "Lead.wendraxa."
// became "Lead.wendraxa.wendraxa". No typed name gives a file named "." or "..", a hidden file or
// a doubled extension; a name that leaves nothing writes nothing and the user is told so.
TEST_F(PresetBarTest, ATypedNameNeverGivesADotFileOrADoubledExtensionAndARefusalIsTold)
{
    struct Case
    {
        const char* typed;
        const char* file; // empty: refused
    };
    // Trailing dots, blanks and further extensions fall away until a name with one extension
    // remains: "Lead. .wendraxa" gives "Lead.wendraxa". What starts with a dot or is blank is
    // refused.
    const Case cases[] = {
        {"..wendraxa", ""},
        {"...", ""},
        {"..", ""},
        {".", ""},
        {".hidden", ""},
        {".hidden.wendraxa", ""},
        {". .wendraxa", ""},
        {"   ", ""},
        {"Lead.wendraxa.", "Lead.wendraxa"},
        {"Lead.wendraxa.wendraxa", "Lead.wendraxa"},
        {"Lead.WENDRAXA.", "Lead.WENDRAXA"},
        {"Lead...", "Lead.wendraxa"},
        {"Lead. .wendraxa", "Lead.wendraxa"},
        {"Lead.wendraxa.txt", "Lead.wendraxa"},
        {"Lead..txt", "Lead.wendraxa"},
    };
    bar().askOverwrite = [](const juce::File&, std::function<void(bool)> done) { done(true); };
    int n = 0;
    for (const auto& c : cases)
    {
        const auto folder = tempHome.home().getChildFile("dots " + juce::String(++n));
        ASSERT_TRUE(folder.createDirectory());
        // As the dialog hands it over: the folder and the name typed, taken literally.
        const juce::File answer(folder.getFullPathName() + juce::File::getSeparatorString() + c.typed);
        bar().askSaveFile = [&](const juce::File&, std::function<void(const juce::File&)> done) { done(answer); };
        processor().setPresetName("before");
        notSaved.clear();

        bar().saveButton.onClick();
        juce::StringArray names;
        for (const auto& file : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
            names.add(file.getFileName());
        // A name such as ".." can resolve to the folder above, so that one is checked for stray
        // files too. Only files are counted, because the folders of the earlier cases are there.
        EXPECT_EQ(folder.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles, "*"), 0) << c.typed;
        if (juce::String(c.file).isEmpty())
        {
            EXPECT_EQ(names.joinIntoString(" | "), "") << c.typed;
            EXPECT_EQ(processor().getPresetName(), "before") << c.typed;
            ASSERT_EQ(notSaved.size(), 1) << c.typed;
            EXPECT_TRUE(notSaved[0].startsWith("Nothing was saved")) << notSaved[0];
            continue;
        }
        EXPECT_EQ(names.joinIntoString(" | "), c.file) << c.typed;
        EXPECT_EQ(processor().getPresetName(), "Lead") << c.typed;
        EXPECT_TRUE(notSaved.isEmpty()) << c.typed;
    }
}

TEST_F(PresetBarTest, TheHoodHidesItAndAReopenedWindowKeepsHoodLookNameAndUndoLists)
{
    editor->setHoodOpen(false);
    // The loop below cannot notice a component missing from the list, so its size is pinned as
    // well. A control added under the hood changes this number.
    EXPECT_EQ(editor->hoodComponents.size(), 23u);
    for (auto* component : editor->hoodComponents)
        EXPECT_FALSE(component->isVisible());
    EXPECT_FALSE(bar().isShowing());

    editor->setHoodOpen(true);
    EXPECT_EQ(bar().getBounds(), juce::Rectangle<int>(872, 598, 296, 28));
    processor().look = 2;
    // Three loads and one undo leave one entry to redo. The values go back to those of sound 2
    // while the name stays Halo, so the reopened window must take the name from the processor and
    // not infer it from the values.
    bar().choose(8);
    bar().choose(2);
    bar().choose(8);
    editor->undoButton.onClick();
    const auto undo = processor().undoList.size(), redo = processor().redoList.size();
    reopen();
    EXPECT_EQ(editor->getWidth(), 1200);
    EXPECT_EQ(static_cast<int>(editor->getProperties()["wndLook"]), 2);
    EXPECT_EQ(editor->presetBar.combo.getText(), "Halo"); // undo brings values back, not the name
    EXPECT_EQ(processor().undoList.size(), undo);
    EXPECT_EQ(processor().redoList.size(), redo);
    EXPECT_EQ(redo, 1u);
}

TEST_F(PresetBarTest, ThePresetBoxIsAnEditAndItsButtonsOpenTheSettingsMenu)
{
    editor->setHoodOpen(true);
    editor->mouseDown(uitest::mouseAt(bar().combo, {5.0f, 5.0f}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE(processor().editOpen);
    // Closes the edit the first click opened, so that the check at the end speaks for the second
    // click alone.
    processor().endEdit();
    if (!uitest::hasDisplay())
        GTEST_SKIP() << "pop-up menus need a display";
    // With a parent around the editor the menu opens as a second child beside it, which is how the
    // count of two shows that it came up.
    juce::Component window;
    window.setBounds(0, 0, 1200, 640);
    window.addAndMakeVisible(*editor);
    editor->mouseDown(uitest::mouseAt(bar().saveButton, {5.0f, 5.0f}, juce::ModifierKeys::rightButtonModifier));
    uitest::pumpMessages();
    EXPECT_EQ(window.getNumChildComponents(), 2);
    EXPECT_FALSE(processor().editOpen);
    // The menu is dismissed and the messages pumped while the local parent still exists, so that
    // it is gone before the parent is destroyed.
    juce::PopupMenu::dismissAllActiveMenus();
    uitest::pumpMessages();
}
} // namespace
