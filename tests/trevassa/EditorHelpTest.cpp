// The help menu and what hangs on it: window sizes kept in the settings file for every later
// editor, the manual opened from a private temporary copy or saved through a dialog, and the
// Easy/Pro switch that carries the sound across.
#include "EditorRig.h"

#include "common/UserFolders.h"
#include "tapedeck/EasyMapping.h"
#include "trevassa/EditorManual.h"

#include <cstring>
#include <sys/stat.h>

using editortest::EditorTest;

namespace
{
// Fixture for the help menu tests. It opens the settings file with the options the editor itself
// uses, so a test and the editor meet in one file, and it reads ticks from the menu the editor
// builds.
class EditorHelp : public EditorTest
{
protected:
    // The dialog hook is set through a free function and so outlives the editor. The lambdas given
    // to it capture locals of a test by reference; clearing it here keeps a later test from
    // calling one whose locals are gone.
    ~EditorHelp() override { setManualSaveDialogForTesting (nullptr); }

    juce::File settingsFile() const { return cskl::settingsFile (TrevassaEditor::settingsOptions()); }

    // Takes raw text, not a number, so that a test can store what the menu does not write, such as
    // "nan" or "large".
    void storeWindowSize (const juce::String& text)
    {
        auto settings = cskl::openSettings (TrevassaEditor::settingsOptions());
        settings->setValue ("windowSize", text);
    }

    // Opens the settings anew on each call, so the answer comes from what was stored and not from
    // the editor's own state. The fallback "(absent)" tells a missing key from an empty value.
    juce::String storedWindowSize()
    {
        return cskl::openSettings (TrevassaEditor::settingsOptions())->getValue ("windowSize", "(absent)");
    }

    // The window-size items of the help menu that carry a tick.
    juce::StringArray tickedSizes()
    {
        juce::StringArray ticked;
        const auto menu = editor->createHelpMenu();
        // The second argument makes the iterator enter submenus. The size items sit below "Window
        // Size", so without it no tick would be found.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().isTicked)
                ticked.add (it.getItem().text);
        return ticked;
    }

    // The file name carries the version, so this and the two literal names in the tests below have
    // to change together with manualFileName().
    juce::File manualCopy() const { return cskl::privateTemporaryFolder().getChildFile ("Trevassa-v1.1.0-Manual.pdf"); }

    juce::MemoryBlock embeddedBytes() const
    {
        const auto [data, size] = embeddedManual();
        return { data, (size_t) size };
    }
};

// Size items have the id 1000 plus the percentage, so 1125 means 125 %, while the manual has id 1.
TEST_F (EditorHelp, TheMenuOffersFiveWindowSizesAndTheManual)
{
    juce::StringArray lines;
    const auto menu = editor->createHelpMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        // A submenu's parent is printed with ">" in place of an id, and a disabled item gets "
        // (off)". Comparing the lines therefore checks order, ids, texts and enablement at once.
        lines.add ((item.subMenu != nullptr ? juce::String (">") : juce::String (item.itemID)) + " " + item.text
                   + (item.isEnabled ? "" : " (off)"));
    }
    EXPECT_EQ (lines, juce::StringArray ({ "> Window Size", "1075 75 %", "1100 100 %", "1125 125 %", "1150 150 %",
                                           "1200 200 %", "1 Manual" }));
    // With nothing stored, the editor starts at 100 % and that item is the one ticked.
    EXPECT_EQ (tickedSizes(), juce::StringArray ("100 %"));
}

// Each size is the base of 1040 x 532 times the factor: 125 % gives 1300 x 665.
TEST_F (EditorHelp, AChosenSizeAppliesAtOnceAndToEveryLaterEditor)
{
    struct Size
    {
        int id;
        int width, height;
        const char* stored;
        const char* ticked;
    };
    // 75 % stands first on purpose of the order: the editor starts at 100 %, so beginning with
    // 1100 would choose the current size, which is a case of its own further down.
    const Size sizes[] = {
        { 1075, 780, 399, "0.75", "75 %" },   { 1100, 1040, 532, "1.0", "100 %" },
        { 1125, 1300, 665, "1.25", "125 %" }, { 1150, 1560, 798, "1.5", "150 %" },
        { 1200, 2080, 1064, "2.0", "200 %" },
    };

    for (const auto& size : sizes)
    {
        editor->helpMenuResult (size.id);
        EXPECT_EQ (editor->getWidth(), size.width) << size.ticked;
        EXPECT_EQ (editor->getHeight(), size.height) << size.ticked;
        EXPECT_EQ (editor->surface.getTransform(), juce::AffineTransform::scale (editor->scale)) << size.ticked;
        EXPECT_EQ (storedWindowSize(), size.stored) << size.ticked;
        EXPECT_EQ (tickedSizes(), juce::StringArray (size.ticked));

        // A second editor on the same processor while the first is still open. It is given no
        // size, so a match shows that it read the stored one when it was built.
        TrevassaEditor next (processor);
        EXPECT_EQ (next.getWidth(), size.width) << size.ticked;
        EXPECT_EQ (next.getHeight(), size.height) << size.ticked;
    }
    EXPECT_EQ (settingsFile(), tempHome.home().getChildFile (".config/Caskerel/Trevassa.settings"));
}

// The stored text becomes a factor limited to 0.75 to 2.0. With 1.3 the height is 532 x 1.3 =
// 691.6, rounded to 692. A tick appears when the resulting factor is one of the five in the menu.
TEST_F (EditorHelp, AnEditorOpensAtTheStoredSizeWithinItsLimits)
{
    struct Stored
    {
        const char* text;
        int width, height;
        int tickedCount;
    };
    // Values that are not finite have to be caught before the limits are applied: clamping alone
    // would turn "inf" into 200 % and "-inf" into 75 %, where 100 % is expected for both.
    const Stored cases[] = {
        { "1.3", 1352, 692, 0 },   // written by hand: no menu item ticked
        { "5", 2080, 1064, 1 },    // clamped to 200 %
        { "0.1", 780, 399, 1 },    // clamped to 75 %
        { "large", 780, 399, 1 },  // not a number: 0, so 75 %
        { "nan", 1040, 532, 1 },   // not finite: 100 %
        { "inf", 1040, 532, 1 },
        { "-inf", 1040, 532, 1 },
        { "1e300", 1040, 532, 1 }, // not finite as a float
    };

    for (const auto& c : cases)
    {
        // The text must be stored before reopen(), because the size is taken up when an editor is
        // built.
        storeWindowSize (c.text);
        reopen();
        EXPECT_EQ (editor->getWidth(), c.width) << c.text;
        EXPECT_EQ (editor->getHeight(), c.height) << c.text;
        EXPECT_EQ (tickedSizes().size(), c.tickedCount) << c.text;
    }

    // Without a file the editor falls back to 100 %. The last case also ended at 1040 wide, so the
    // check that matters most here is that no file came back.
    settingsFile().deleteFile();
    reopen();
    EXPECT_EQ (editor->getWidth(), 1040);
    EXPECT_FALSE (settingsFile().exists()); // reading never writes
}

TEST_F (EditorHelp, ChoosingTheCurrentSizeRewritesNothingButStillLaysOut)
{
    editor->helpMenuResult (1150);
    const auto written = settingsFile().loadFileAsString();
    // A stamp far in the past makes any rewrite visible, even one within the same clock tick that
    // stores identical text. Months count from 0 in juce::Time, so this is January.
    const auto stamp = juce::Time (2001, 0, 1, 0, 0);
    ASSERT_TRUE (settingsFile().setLastModificationTime (stamp));
    // Spoils the transform by hand. The scale is still 1.5, so the last check passes only if the
    // second choice lays out again although the size did not change.
    editor->surface.setTransform ({});

    editor->helpMenuResult (1150);

    EXPECT_EQ (settingsFile().getLastModificationTime(), stamp);
    EXPECT_EQ (settingsFile().loadFileAsString(), written);
    EXPECT_EQ (editor->surface.getTransform(), juce::AffineTransform::scale (1.5f));
}

TEST_F (EditorHelp, ADismissedMenuChangesNothing)
{
    // 0 is the result JUCE reports when a menu is closed without a choice, so it must match no
    // item.
    editor->helpMenuResult (0);
    EXPECT_EQ (editor->getWidth(), 1040);
    EXPECT_FALSE (settingsFile().exists());
    EXPECT_FALSE (editor->presetDialog.isVisible());
}

TEST_F (EditorHelp, MenusOpenInsideTheWindowAndCloseWithIt)
{
    if (! widgettest::hasDisplay())
        GTEST_SKIP() << "pop-up menus need a display for their screen area";

    // Both menus go through the same steps; the flag is printed on failure to tell them apart.
    for (const bool presetMenu : { false, true })
    {
        // Needed on the second pass too, since the first one ends with the editor destroyed.
        reopen();
        // Counted before opening, because a menu drawn inside the window becomes one more child of
        // the surface.
        const int before = editor->surface.getNumChildComponents();
        if (presetMenu)
            editor->presetBox.showPopup();
        else
            editor->showHelpMenu();
        // Drawn inside the surface (checked at once: a slow run may see the menu time out).
        EXPECT_EQ (editor->surface.getNumChildComponents(), before + 1) << presetMenu;
        widgettest::pumpMessages();

        // The host closes the window with the menu still open; its late answer goes nowhere.
        editor.reset();
        // Dismissing the menus now, after the editor is gone, produces the late answer. It may
        // arrive as a message, hence the pump that follows; a callback still holding the editor
        // would touch a deleted object there.
        juce::PopupMenu::dismissAllActiveMenus();
        widgettest::pumpMessages();
    }
    // Neither late answer had an effect: no size was stored and the program is still the first
    // one.
    EXPECT_FALSE (settingsFile().exists());
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST_F (EditorHelp, TheBuildEmbedsItsManualAsAPdf)
{
    const auto bytes = embeddedBytes();
    // An assertion and not an expectation, since the comparison below reads five bytes from the
    // start of the block.
    ASSERT_GT (bytes.getSize(), 1000u);
    EXPECT_EQ (std::memcmp (bytes.getData(), "%PDF-", 5), 0);
    EXPECT_EQ (manualFileName(), "Trevassa-v1.1.0-Manual.pdf");
}

TEST_F (EditorHelp, TheManualIsCopiedPrivatelyAndOpened)
{
    useFakeOpener();
    editor->helpMenuResult (1);

    ASSERT_TRUE (manualCopy().existsAsFile());
    juce::MemoryBlock copied;
    manualCopy().loadFileAsData (copied);
    EXPECT_EQ (copied, embeddedBytes());
    // The whole list is compared, so a second launch would fail as well as a wrong path.
    EXPECT_EQ (opened(), juce::StringArray (manualCopy().getFullPathName()));

    struct stat info {};
    ASSERT_EQ (::stat (manualCopy().getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits. 0600 lets the owner alone read and write the copy, and
    // 0700 below lets the owner alone enter its folder.
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    ASSERT_EQ (::stat (manualCopy().getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    EXPECT_FALSE (editor->presetDialog.isVisible());
}

// A copy is kept when both its bytes and its permissions fit; otherwise it is written again.
// Whichever way it goes, the manual is opened once.
TEST_F (EditorHelp, AnExistingCopyIsReusedOnlyWhenItHoldsTheManualsBytes)
{
    useFakeOpener();
    const auto manual = embeddedBytes();
    const auto size = manual.getSize();
    ASSERT_TRUE (cskl::privateTemporaryFolder().isDirectory());

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool executable;
        bool reused;
    };
    // The zero-filled block of equal size shows that comparing lengths is not enough. The last
    // case has the right bytes and must still be replaced, because of its execute permission.
    const Case cases[] = { { "the same manual", manual, false, true },
                           { "same size, other bytes", juce::MemoryBlock (size, true), false, false },
                           { "older, shorter", juce::MemoryBlock (size / 2, true), false, false },
                           { "the same manual but executable", manual, true, false } };
    const auto stamp = juce::Time (2001, 0, 1, 0, 0);
    for (const auto& c : cases)
    {
        ASSERT_TRUE (manualCopy().replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        manualCopy().setExecutePermission (c.executable);
        // The stamp is set after the write, which would otherwise give the file the current time.
        ASSERT_TRUE (manualCopy().setLastModificationTime (stamp));

        // Empties the opener's record so that the count at the end of the pass covers this launch
        // alone.
        openedRecord().deleteFile();
        editor->openManual();

        juce::MemoryBlock now;
        manualCopy().loadFileAsData (now);
        EXPECT_EQ (now, manual) << c.what;
        EXPECT_EQ (manualCopy().getLastModificationTime() == stamp, c.reused) << c.what; // a rewrite is a new file
        struct stat info {};
        ASSERT_EQ (::stat (manualCopy().getFullPathName().toRawUTF8(), &info), 0);
        // 0111 covers the execute bits of owner, group and others.
        EXPECT_EQ (info.st_mode & 0111, 0u) << c.what;
        EXPECT_EQ (opened().size(), 1) << c.what;
    }
}

TEST_F (EditorHelp, ALinkInPlaceOfTheCopyIsReplacedNotFollowed)
{
    useFakeOpener();
    const auto elsewhere = tempHome.home().getChildFile ("elsewhere.pdf");
    elsewhere.replaceWithText ("mine");
    ASSERT_TRUE (cskl::privateTemporaryFolder().isDirectory());
    // The folder was asked for above because the link can be made only in a directory that exists.
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), manualCopy().getFullPathName().toRawUTF8()), 0);

    editor->openManual();

    // Writing through the link would have replaced this text with the manual. The link itself has
    // to give way to a regular file of the manual's size.
    EXPECT_EQ (elsewhere.loadFileAsString(), "mine");
    EXPECT_FALSE (manualCopy().isSymbolicLink());
    EXPECT_EQ (manualCopy().getSize(), (juce::int64) embeddedBytes().getSize());
}

TEST_F (EditorHelp, WhenNothingOpensTheCopyASaveDialogOffersTheManual)
{
    // Nothing can open the private copy (no opener program), so the save dialog runs.
    useNoOpener();
    const auto chosen = tempHome.home().getChildFile ("Papers/manual.pdf");
    chosen.getParentDirectory().createDirectory();

    juce::String title, pattern;
    juce::File proposed;
    // The hook takes the place of the real dialog: it notes the title, the proposed file and the
    // pattern, and answers with the file a user would have picked.
    setManualSaveDialogForTesting ([&] (const juce::String& t, const juce::File& p, const juce::String& f)
    {
        title = t;
        proposed = p;
        pattern = f;
        return chosen;
    });

    editor->openManual();

    EXPECT_EQ (title, "Save the Trevassa manual");
    EXPECT_EQ (proposed.getFileName(), "Trevassa-v1.1.0-Manual.pdf");
    EXPECT_EQ (proposed.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    EXPECT_EQ (pattern, "*.pdf");
    juce::MemoryBlock saved;
    chosen.loadFileAsData (saved);
    // The saved file is compared byte for byte with the embedded manual, so a partial write would
    // show.
    EXPECT_EQ (saved, embeddedBytes());
}

// Regression: an opener that exited with an error (or was killed after a wait) used to bring up
// the save dialog although the viewer may have opened. One that started has handed the manual
// over, whatever it does after.
TEST_F (EditorHelp, AnOpenerThatStartsIsNotFollowedByTheSaveDialog)
{
    useFakeOpener (4);
    // Counting is what catches an unwanted dialog here: the hook answers with an empty file, which
    // counts as a cancel and leaves no other trace.
    int asked = 0;
    setManualSaveDialogForTesting ([&] (const juce::String&, const juce::File&, const juce::String&)
    {
        ++asked;
        return juce::File();
    });

    editor->openManual();

    EXPECT_EQ (opened(), juce::StringArray (manualCopy().getFullPathName()));
    EXPECT_EQ (asked, 0);
}

TEST_F (EditorHelp, ACancelledSaveDialogDoesNothing)
{
    useNoOpener();
    int asked = 0;
    setManualSaveDialogForTesting ([&] (const juce::String&, const juce::File&, const juce::String&)
    {
        ++asked;
        // An empty juce::File is how the dialog reports a cancel.
        return juce::File();
    });

    editor->openManual();

    EXPECT_EQ (asked, 1);
    // Cancelling is the user's decision and not an error, so no message follows.
    EXPECT_FALSE (editor->presetDialog.isVisible());
}

TEST_F (EditorHelp, ABuildWithoutAManualSaysSo)
{
    useFakeOpener();
    // Called directly with no data, because this build does embed a manual and openManual() would
    // find it.
    editor->deliverManual (nullptr, 0);

    EXPECT_TRUE (editor->presetDialog.isVisible());
    EXPECT_EQ (editor->presetDialog.title, "MANUAL");
    EXPECT_EQ (editor->presetDialog.message, "The manual is not included in this build.");
    EXPECT_TRUE (opened (0).isEmpty());
    // The missing data must be noticed before anything is copied, or an empty file would be left
    // behind and handed to the opener.
    EXPECT_FALSE (manualCopy().exists());
}

TEST_F (EditorHelp, SwitchingEasyToProCarriesTheMappedValuesThenTheMode)
{
    set ("varispeed", 26.0f);
    set ("movement", 65.0f);
    set ("offset", 30.0f);
    set ("rate_trim", 0.1f);
    set ("r_wow_trim", 4.0f);
    // Read before the switch, this is the sound the Pro values have to reproduce. The log is
    // cleared afterwards so that the set() calls above do not count as part of the switch.
    const auto mapping = processor.easyRefs.readMapping();
    log.clear();

    editor->modeChanged (false);

    const auto summary = log.summary();
    EXPECT_TRUE (summary.wellFormed);
    EXPECT_EQ (summary.valuesOutsideGestures, 0);
    // The order matters: "mode" comes last, so the ten values are in place by the time Pro takes
    // effect. Switching first would let the old Pro values be heard in between.
    EXPECT_EQ (summary.gestured, (std::vector<juce::String> { "l_delay", "l_rate", "l_depth", "l_wow", "l_flutter", "r_delay",
                                                                "r_rate", "r_depth", "r_wow", "r_flutter", "mode" }));

    const struct
    {
        const char* id;
        float expected;
    } carried[] = { { "l_delay", mapping.delayMsL }, { "l_rate", mapping.rateHzL }, { "l_depth", mapping.depthMsL },
                    { "l_wow", mapping.wowL },       { "l_flutter", mapping.flutterL }, { "r_delay", mapping.delayMsR },
                    { "r_rate", mapping.rateHzR },   { "r_depth", mapping.depthMsR },   { "r_wow", mapping.wowR },
                    { "r_flutter", mapping.flutterR } };
    for (const auto& c : carried)
    {
        auto& p = parameter (c.id);
        // The expected value makes the same trip through the parameter's 0 to 1 range as the
        // written one, so limits and steps of the range affect both sides alike.
        EXPECT_NEAR (value (c.id), p.convertFrom0to1 (p.convertTo0to1 (c.expected)), 1e-5f) << c.id;
    }

    // 1 stands for Pro and 0 for Easy.
    EXPECT_FLOAT_EQ (value ("mode"), 1.0f);
    EXPECT_FLOAT_EQ (value ("varispeed"), 26.0f); // the Easy values stay
    EXPECT_FLOAT_EQ (value ("movement"), 65.0f);
    EXPECT_TRUE (editor->proPage.isVisible());
    EXPECT_FALSE (editor->easyPage.isVisible());
    EXPECT_FALSE (editor->modeSwitch.easy);
}

TEST_F (EditorHelp, SwitchingProToEasyWritesTheEasyValuesThenTheMode)
{
    // Programs count from 0, so 7 is the preset with the menu id 8.
    processor.setCurrentProgram (7); // "Pro: Classic Pair"
    // The editor learns of a program set on the processor at its next timer tick; until then it
    // would still show the Easy page.
    editor->timerCallback();
    ASSERT_TRUE (editor->proPage.isVisible());
    log.clear();

    // Through the switch itself, as the user clicks its EASY half.
    editor->modeSwitch.mouseDown (widgettest::mouseAt (editor->modeSwitch, { 20.0f, 15.0f }));

    const auto summary = log.summary();
    EXPECT_TRUE (summary.wellFormed);
    EXPECT_EQ (summary.gestured,
               (std::vector<juce::String> { "varispeed", "rate_trim", "depth_trim", "wow_trim", "flutter_trim", "r_delay_trim",
                                            "r_rate_trim", "r_depth_trim", "r_wow_trim", "r_flutter_trim", "mode" }));
    EXPECT_FLOAT_EQ (value ("mode"), 0.0f);
    EXPECT_TRUE (editor->easyPage.isVisible());

    // The Easy page now plays what the Pro page did.
    const auto mapping = processor.easyRefs.readMapping();
    // Compared through the mapping and not by the Easy parameters, since what has to match is the
    // resulting delay and wow of each side. The small tolerances allow for the way through the
    // trims and back.
    EXPECT_NEAR (mapping.delayMsL, 18.0f, 0.01f);
    EXPECT_NEAR (mapping.delayMsR, 23.0f, 0.01f);
    EXPECT_NEAR (mapping.wowR, 22.0f, 0.05f);
}

// The parameter and not the visible page decides whether there is anything to write. In the second
// pass the parameter already says Pro while the editor still shows Easy: no gesture may follow,
// yet the page and the switch must catch up.
TEST_F (EditorHelp, ARequestForTheCurrentModeWritesNothing)
{
    for (const bool easy : { true, false })
    {
        set ("mode", easy ? 0.0f : 1.0f); // changed just before the click, ahead of the timer
        log.clear();

        editor->modeChanged (easy);

        EXPECT_TRUE (log.summary().gestured.empty());
        EXPECT_EQ (log.summary().valuesOutsideGestures, 0);
        EXPECT_EQ (editor->easyPage.isVisible(), easy);
        EXPECT_EQ (editor->proPage.isVisible(), ! easy);
        EXPECT_EQ (editor->modeSwitch.easy, easy);
    }
}
} // namespace
