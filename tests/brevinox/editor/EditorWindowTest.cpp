// The editor window: its size and layout at every window size, the size kept in the settings
// file, the page that follows "mode", the timer's reels, head display and macro knob, pictures of
// both pages, and opening and closing editors while the audio keeps running.
#include "EditorRig.h"

#include "common/UserFolders.h"
#include "support/BackgroundRender.h"
#include "support/Snapshot.h"
#include "tapedeck/widgets/HelpMenu.h"
#include "tapedeck/widgets/Palette.h"

#include <cmath>

using brevinox_editor_test::EditorTest;

namespace
{
// Checks the editor window from construction to closing: the layout in unscaled surface
// coordinates, the scale read from and written to the settings file, and what a timer tick carries
// from the processor to the widgets. Tests set parameters or publish() readout values, call
// tick(), and then read widget state, since nothing on the page follows those values until the
// timer callback runs. Stored sizes are read when an editor is built, so they must be written
// before reopen(). The last tests take pictures and run editors beside a rendering audio thread.
class EditorWindow : public EditorTest
{
protected:
    // Writes the readout fields directly, in place of running audio. Index 0 is Deck A and 1 is
    // Deck B; the values stay put until the next call, and the editor picks them up on its next
    // tick.
    void publish (int deck, float speed, bool active, float headDelayMs)
    {
        processor.readout.tapeSpeed[deck] = speed;
        processor.readout.tapeActive[deck] = active;
        processor.readout.headDelayMs[deck] = headDelayMs;
    }

    // Takes text rather than a number, so that values such as "nan" can be stored. It uses the
    // editor's own options, which makes it the same file the editor reads.
    void storeWindowSize (const juce::String& text)
    {
        cskl::openSettings (BrevinoxEditor::settingsOptions())->setValue ("windowSize", text);
    }

    juce::String storedWindowSize()
    {
        // The fallback text tells a missing entry from one that is stored but empty.
        return cskl::openSettings (BrevinoxEditor::settingsOptions())->getValue ("windowSize", "(absent)");
    }

    juce::File settingsFile() const { return cskl::settingsFile (BrevinoxEditor::settingsOptions()); }

    // Builds the help menu anew for the editor's current scale and gathers the ticked items, going
    // into submenus as well. The result is empty when the scale matches none of the offered sizes.
    juce::StringArray tickedSizes()
    {
        juce::StringArray ticked;
        const auto menu = helpMenu::create (editor->scale);
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().isTicked)
                ticked.add (it.getItem().text);
        return ticked;
    }
};

TEST_F (EditorWindow, OpensAt940By532WithEveryPartWhereItBelongs)
{
    EXPECT_EQ (editor->getWidth(), 940);
    EXPECT_EQ (editor->getHeight(), 532);
    EXPECT_FALSE (editor->isResizable());

    struct Row
    {
        const char* what;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    auto& easy = editor->easyPage;
    auto& pro = editor->proPage;
    // Bounds are relative to each part's parent. The pages start at y 64, so a deck at 14 on a
    // page lies at 78 on the surface. The numbers fit together: 64 + 468 = 532, 656 + 270 = 926,
    // which leaves the same margin of 14 on the right, and 14 + 440 + 14 = 468.
    const Row rows[] = {
        { "surface", &editor->surface, { 0, 0, 940, 532 } },
        { "mode switch", &editor->modeSwitch, { 400, 17, 140, 30 } },
        { "previous", &editor->previousButton, { 556, 17, 30, 30 } },
        { "preset box", &editor->presetBox, { 590, 17, 220, 30 } },
        { "next", &editor->nextButton, { 814, 17, 30, 30 } },
        { "random", &editor->randomButton, { 852, 17, 30, 30 } },
        { "help", &editor->helpButton, { 890, 17, 30, 30 } },
        { "Easy page", &easy, { 0, 64, 940, 468 } },
        { "Pro page", &pro, { 0, 64, 940, 468 } },
        { "preset dialog", &editor->presetDialog, { 0, 0, 940, 532 } },
        { "Easy Deck A", &easy.deckA, { 14, 14, 270, 440 } },
        { "Easy Deck B", &easy.deckB, { 656, 14, 270, 440 } },
        { "Delay knob", &easy.delay, { 326, 56, 128, 174 } },
        { "macro knob", &easy.macro, { 470, 56, 160, 206 } },
        { "offset display", &easy.offset, { 310, 270, 320, 62 } },
        { "Deck B shape", &easy.shapeB, { 314, 340, 98, 106 } },
        { "Easy Output", &easy.output, { 416, 338, 106, 110 } },
        { "Easy Spread", &easy.spread, { 522, 338, 108, 110 } },
        { "Pro Deck A", &pro.deckA, { 14, 14, 380, 440 } },
        { "Pro Deck B", &pro.deckB, { 546, 14, 380, 440 } },
        { "Pro Spread", &pro.spread, { 422, 144, 96, 110 } },
        { "Pro Output", &pro.output, { 422, 268, 96, 110 } },
    };
    for (const auto& row : rows)
        EXPECT_EQ (row.component->getBounds(), row.bounds) << row.what;

    EXPECT_EQ (editor->previousButton.getTooltip(), "Previous preset");
    EXPECT_EQ (editor->nextButton.getTooltip(), "Next preset");
    EXPECT_EQ (editor->randomButton.getTooltip(), "Random: set everything to new, random values");
    EXPECT_EQ (editor->helpButton.getTooltip(), "Window size and manual");
    EXPECT_FALSE (editor->presetDialog.isVisible());
    // Later children are drawn on top. The last place belongs to the tooltips, so the dialog comes
    // second to last.
    EXPECT_EQ (editor->surface.getIndexOfChildComponent (&editor->presetDialog),
               editor->surface.getNumChildComponents() - 2) << "over everything but the tooltips";
}

TEST_F (EditorWindow, PagesTooSmallForTheirMarginsGiveEmptyChildren)
{
    for (auto* page : std::initializer_list<juce::Component*> { &editor->easyPage, &editor->proPage })
        for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (20, 20), juce::Point<int> (300, 40) })
        {
            // Sizing the page directly reaches values that no window scale produces.
            page->setSize (size.x, size.y);
            for (auto* child : page->getChildren())
            {
                EXPECT_GE (child->getWidth(), 0);
                EXPECT_GE (child->getHeight(), 0);
            }
            auto image = cskl::test::snapshot (*page); // paints without failing
            (void) image;
        }
}

TEST_F (EditorWindow, TheWindowOpensAtTheStoredSizeWithinItsLimits)
{
    struct Stored
    {
        const char* text;
        int width, height;
        int tickedCount;
    };
    // The stored text is a factor on 940 by 532, held between 0.75 and 2: "3" opens at 1880 by
    // 1064 and "0.5" at 705 by 399. 1.1 is allowed but is not a menu size, so nothing is ticked,
    // and its height 585.2 becomes 585. Text that gives no finite number falls back to 100
    // percent.
    const Stored cases[] = {
        { "1.5", 1410, 798, 1 }, { "0.75", 705, 399, 1 }, { "2", 1880, 1064, 1 }, { "3", 1880, 1064, 1 },
        { "0.5", 705, 399, 1 },  { "1.1", 1034, 585, 0 }, { "nan", 940, 532, 1 }, { "inf", 940, 532, 1 },
    };
    for (const auto& c : cases)
    {
        storeWindowSize (c.text);
        reopen();
        EXPECT_EQ (editor->getWidth(), c.width) << c.text;
        EXPECT_EQ (editor->getHeight(), c.height) << c.text;
        EXPECT_EQ (tickedSizes().size(), c.tickedCount) << c.text;
        // Whatever the size, the layout stays in surface coordinates.
        EXPECT_EQ (editor->presetBox.getBounds(), juce::Rectangle<int> (590, 17, 220, 30)) << c.text;
        EXPECT_EQ (editor->easyPage.getY(), 64) << c.text;
        // Scaling is done by one transform on the surface, which is why the bounds checked above
        // are the same at each size.
        EXPECT_EQ (editor->surface.getTransform(), juce::AffineTransform::scale (editor->scale)) << c.text;
    }

    settingsFile().deleteFile();
    reopen();
    EXPECT_EQ (editor->getWidth(), 940);
    EXPECT_EQ (editor->getHeight(), 532);
    EXPECT_FALSE (settingsFile().exists()); // reading never writes
}

TEST_F (EditorWindow, AChosenSizeIsSavedAndUsedByTheNextEditor)
{
    EXPECT_EQ (tickedSizes(), juce::StringArray ("100 %"));

    // Size items return 1000 plus the percentage, so 1150 means 150 percent, stored as the factor
    // 1.5: 940 becomes 1410 and 532 becomes 798.
    editor->handleHelpMenuResult (1150);
    EXPECT_EQ (editor->getWidth(), 1410);
    EXPECT_EQ (editor->getHeight(), 798);
    EXPECT_EQ (storedWindowSize(), "1.5");
    EXPECT_EQ (settingsFile(), tempHome.home().getChildFile (".config/Caskerel/Brevinox.settings"));

    // A second editor on the same processor takes its size from the file, while the first one
    // stays open.
    BrevinoxEditor next (processor);
    EXPECT_EQ (next.getWidth(), 1410);
    EXPECT_EQ (next.getHeight(), 798);
    EXPECT_EQ (tickedSizes(), juce::StringArray ("150 %"));

    // The same size again rewrites nothing but renews the transform; a dismissed menu does nothing.
    const auto stamp = juce::Time (2001, 0, 1, 0, 0);
    ASSERT_TRUE (settingsFile().setLastModificationTime (stamp));
    // Replacing the transform with the identity shows that choosing the current size still applies
    // it, although the old time stamp proves that the file was left alone.
    editor->surface.setTransform ({});
    editor->handleHelpMenuResult (1150);
    EXPECT_EQ (settingsFile().getLastModificationTime(), stamp);
    EXPECT_EQ (editor->surface.getTransform(), juce::AffineTransform::scale (1.5f));

    // A pop-up menu reports 0 when it is closed without a choice.
    editor->handleHelpMenuResult (0);
    EXPECT_EQ (editor->getWidth(), 1410);
    EXPECT_EQ (storedWindowSize(), "1.5");
}

TEST_F (EditorWindow, AutomatingModeFlipsThePageWithinOneTick)
{
    EXPECT_TRUE (showsEasy());
    set ("mode", 1.0f);
    // Setting the parameter does not flip the page by itself; the timer callback compares it with
    // the page shown and switches.
    EXPECT_TRUE (showsEasy());
    tick();
    EXPECT_TRUE (showsPro());
    set ("mode", 0.0f);
    tick();
    EXPECT_TRUE (showsEasy());

    set ("mode", 1.0f);
    // The constructor reads mode too, so the right page is there before any tick.
    reopen();
    EXPECT_TRUE (showsPro()) << "a new window opens on the page that mode selects";
}

TEST_F (EditorWindow, OnlyTheVisiblePagesReelsTurnAndAMutedDeckComesToRest)
{
    publish (0, 1.0f, true, 0.0f);
    publish (1, 1.01f, false, 12.0f);
    tick();

    auto& reelA = editor->easyPage.deckA.reel;
    auto& reelB = editor->easyPage.deckB.reel;
    // One tick at speed 1.0 adds about 0.0942 to the angle, which is 0.03 times pi.
    EXPECT_NEAR (reelA.angle, 0.0942477882f, 1e-6f);
    // Deck B is published as inactive, and the first tick takes a twelfth off its full activity.
    // The later check asks for less than 0.001 rather than zero, so it also holds for a fall that
    // only approaches rest.
    EXPECT_NEAR (reelB.activity, 11.0f / 12.0f, 1e-6f);
    EXPECT_EQ (editor->proPage.deckA.reel.angle, 0.0f);

    tick (200);
    EXPECT_LT (reelB.activity, 0.001f);

    set ("mode", 1.0f);
    // This one tick must both flip to the Pro page and turn its reel, which stood at exactly 0
    // while it was hidden.
    tick();
    EXPECT_GT (editor->proPage.deckA.reel.angle, 0.0f);
}

TEST_F (EditorWindow, TheHeadDisplayFollowsDeckBOnTheEasyPageOnly)
{
    auto& offset = editor->easyPage.offset;
    publish (1, 1.0f, true, 10.0f);
    // The low mark closes 4 percent of its gap per tick, so 400 ticks leave 0.96 to the power 400
    // of it, far below the tolerance, and the test starts from a settled 10 ms.
    tick (400);
    EXPECT_NEAR (offset.lowMs, 10.0f, 1e-3f);

    publish (1, 1.0f, true, 30.0f);
    tick();
    EXPECT_FLOAT_EQ (offset.headMs, 30.0f);
    EXPECT_FLOAT_EQ (offset.highMs, 30.0f);                         // at once
    // The marks behave differently on a jump from 10 to 30: the high one goes to 30 at once, the
    // low one moves by 20 * 0.04 = 0.8 to 10.8.
    EXPECT_NEAR (offset.lowMs, 10.0f + 20.0f * 0.04f, 1e-3f);      // 4 % of the way per tick
    EXPECT_TRUE (offset.active);

    publish (1, 1.0f, false, 30.0f);
    tick();
    EXPECT_FALSE (offset.active);
    EXPECT_EQ (offset.valueText(), "B muted");

    set ("mode", 1.0f);
    publish (1, 1.0f, true, 5.0f);
    tick();
    // The published 5 ms must not arrive: with the Pro page showing, the Easy page's display keeps
    // its last 30 ms.
    EXPECT_FLOAT_EQ (offset.headMs, 30.0f);
}

TEST_F (EditorWindow, TheMacroKnobRepaintsWhenDeckBsMappingChanges)
{
    auto& knob = editor->easyPage.macro;
    tick();
    // lastKey is a text of five fields joined by "|" that stands for what the knob last showed.
    // Comparing it reveals an update without looking at pixels.
    const auto first = knob.lastKey;
    EXPECT_EQ (juce::StringArray::fromTokens (first, "|", "").size(), 5);

    set ("varispeed", 35.0f); // the knob hears nothing of this but the timer does
    tick();
    EXPECT_NE (knob.lastKey, first);

    const auto easyKey = knob.lastKey;
    set ("mode", 1.0f);
    set ("varispeed", 5.0f);
    // Mode and varispeed change before the same tick, so the page has to flip before the knob is
    // considered. In the other order the key would pick up the new varispeed.
    tick();
    EXPECT_EQ (knob.lastKey, easyKey); // not on the Pro page
}

TEST_F (EditorWindow, TwoEditorsShareOneUiFontsAndTheDefaultReturnsWhenBothClose)
{
    auto desktopDefault = [] {
        // The framework's own default, as it is with no editor open.
        return &juce::Desktop::getInstance().getDefaultLookAndFeel();
    };
    // The pointer is kept so that the later checks can tell the same shared object from a new one
    // of the same type.
    auto* shared = dynamic_cast<UiFonts*> (desktopDefault());
    ASSERT_NE (shared, nullptr);

    auto second = std::make_unique<BrevinoxEditor> (processor);
    EXPECT_EQ (desktopDefault(), shared);

    // The editor that was opened first also closes first, which shows that the shared object lives
    // as long as some editor needs it and is not tied to its creator.
    editor.reset();
    EXPECT_EQ (desktopDefault(), shared);
    const auto face = juce::LookAndFeel::getDefaultLookAndFeel().getTypefaceForFont (brevinox::uiFont (13.0f, true));
    EXPECT_EQ (face->getStyle(), "Bold");
    EXPECT_EQ (face->getName(), "Lato");

    second.reset();
    EXPECT_EQ (dynamic_cast<UiFonts*> (desktopDefault()), nullptr);
}

TEST_F (EditorWindow, PicturesOfBothPagesAt100And200Percent)
{
    processor.setCurrentProgram (0);
    publish (0, 1.0f, true, 0.0f);
    publish (1, 0.996f, true, 22.8f);

    struct Shot
    {
        int percent;
        bool pro;
        const char* name;
    };
    for (const auto& shot : { Shot { 100, false, "brevinox_editor_easy_100" }, Shot { 100, true, "brevinox_editor_pro_100" },
                              Shot { 200, false, "brevinox_editor_easy_200" }, Shot { 200, true, "brevinox_editor_pro_200" } })
    {
        editor->handleHelpMenuResult (1000 + shot.percent);
        // The argument is true for the Easy page. The page has to survive the ticks that follow,
        // which switch to whatever mode says.
        editor->switchMode (! shot.pro);
        tick (20);

        const auto image = cskl::test::snapshot (*editor);
        // The picture is saved before the checks, so it can still be looked at when one of them
        // fails.
        cskl::test::savePng (image, shot.name);

        // Whole-number division gives the pixel factor, which works for 100 and 200 but would
        // round 150 down to 1.
        const int s = shot.percent / 100;
        ASSERT_EQ (image.getWidth(), 940 * s) << shot.name;
        ASSERT_EQ (image.getHeight(), 532 * s) << shot.name;
        // The header band, Deck A's strip band in its accent, Deck B's in its own.
        EXPECT_TRUE (uitest::pixelNear (image, 300 * s, 5 * s, palette::header, 4)) << shot.name;
        // The points suit both pages: x 150 lies in Deck A and x 790 in Deck B on each, and y 84
        // is 6 below the decks' top edge at 64 + 14 = 78.
        EXPECT_TRUE (uitest::pixelNear (image, 150 * s, 84 * s, palette::accentA, 30)) << shot.name;
        EXPECT_TRUE (uitest::pixelNear (image, 790 * s, 84 * s, palette::accentB, 30)) << shot.name;
        EXPECT_GT (cskl::test::paintedFraction (image), 0.5) << shot.name;
    }
}

// Hosts open and close the window while they keep rendering; nothing may break either side.
TEST_F (EditorWindow, EditorsOpenAndCloseWhileAudioRuns)
{
    // The fixture's own editor has to go first, or the processor would never be without a window
    // between rounds.
    editor.reset();
    cskl::test::BackgroundRender audio (processor);
    ASSERT_TRUE (audio.layoutAccepted());

    for (int round = 0; round < 40; ++round)
    {
        // The caller owns the returned editor, so it is held in a unique_ptr and destroyed in each
        // round.
        std::unique_ptr<juce::AudioProcessorEditor> opened (processor.createEditorIfNeeded());
        auto& e = dynamic_cast<BrevinoxEditor&> (*opened);
        for (int i = 0; i < 5; ++i)
            e.timerCallback();
        e.switchMode (round % 2 != 0);
        // Rounds divisible by 3 step back and the others forward, while the page alternates with
        // odd and even rounds, so preset loads, page flips and random values mix in changing
        // combinations.
        e.presets.step (round % 3 == 0 ? -1 : +1);
        e.randomButtonClicked();
        uitest::pumpMessages();
        // The processor must hear of the closing before the editor is destroyed; otherwise it
        // would go on holding a pointer to a deleted editor.
        processor.editorBeingDeleted (opened.get()); // what the host's wrapper does
        opened.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    // Let the audio side get through some blocks with every editor gone, too.
    audio.waitForBlocks (64);
    EXPECT_TRUE (audio.stopAndCheckFinite());
}
} // namespace
