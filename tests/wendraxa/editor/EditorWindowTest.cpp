// The window: its two widths, the hood button, what it keeps in the processor, its painting in
// each look, the bands its timer repaints and the manual.
#include "EditorRig.h"

#include "common/UserFolders.h"
#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/TipTag.h"

namespace
{
using wnd::test::EditorTest;

// Checks the editor window as a whole: its size with the hood open and closed, its colours in each
// look, and what survives in the processor when the editor is rebuilt or its state is loaded
// elsewhere. Repaint tests call `tick()` by hand and read the editor's counters, so the counts are
// exact; one test lets the real timer run instead. The last tests follow the manual from the help
// menu to an opener, or to a save dialog when there is none. Values are stored in the processor
// before `reopen()`, because a new editor takes its hood and look from there.
class EditorWindow : public EditorTest
{
};

TEST_F(EditorWindow, TheStoredHoodDecidesTheWidth)
{
    struct Case
    {
        bool hood;
        int width;
        // The icon names what a click will do, so a closed hood shows "open".
        const char* icon;
    };
    for (const auto& c : {Case{false, 520, "open"}, Case{true, 1200, "close"}})
    {
        SCOPED_TRACE(c.hood);
        // Must come before `reopen()`: writing the field does not go through the editor that is
        // already there.
        processor().hoodOpen = c.hood;
        reopen();
        EXPECT_EQ(editor->getWidth(), c.width);
        EXPECT_EQ(editor->getHeight(), 640);
        for (auto* component : editor->hoodComponents)
            EXPECT_EQ(component->isVisible(), c.hood);
        EXPECT_EQ(editor->hoodButton.icon, c.icon);
        EXPECT_EQ(wnd::tips::tagOf(editor->hoodButton), c.icon);
        EXPECT_TRUE(editor->hoodButton.isVisible());
        EXPECT_TRUE(editor->spiral.isVisible());
        EXPECT_TRUE(editor->settingsButton.isVisible());
    }
}

TEST_F(EditorWindow, TheHoodButtonTogglesAndTwiceRestores)
{
    processor().hoodOpen = false;
    reopen();
    const auto first = editor->getBounds();

    auto& button = editor->hoodButton;
    // The release alone counts as the click.
    const auto click = [&] { button.mouseUp(uitest::mouseAt(button, {16.0f, 16.0f})); };
    click();
    EXPECT_TRUE(processor().hoodOpen.load());
    EXPECT_EQ(editor->getWidth(), 1200);
    EXPECT_EQ(button.icon, "close");
    EXPECT_EQ(wnd::tips::tagOf(button), "close");
    EXPECT_TRUE(editor->helpButton.isVisible());

    click();
    EXPECT_FALSE(processor().hoodOpen.load());
    // Compares the whole bounds, so a toggle that shifted the window or changed its height would
    // fail too.
    EXPECT_EQ(editor->getBounds(), first);
    EXPECT_EQ(button.icon, "open");
    EXPECT_EQ(wnd::tips::tagOf(button), "open");
    EXPECT_FALSE(editor->helpButton.isVisible());
}

TEST_F(EditorWindow, HoodAndLookSurviveReopeningAndAStateRoundTrip)
{
    processor().look = 2;
    reopen();
    // Goes through the editor this time; the reopened one below can only be 520 wide if the call
    // also stored the hood in the processor.
    editor->setHoodOpen(false);
    EXPECT_EQ(static_cast<int>(editor->getProperties()["wndLook"]), 2);

    reopen();
    EXPECT_EQ(editor->getWidth(), 520);
    EXPECT_EQ(static_cast<int>(editor->getProperties()["wndLook"]), 2);

    juce::MemoryBlock state;
    processor().getStateInformation(state);
    // A second processor shows that hood and look travel in the saved state and not just in the
    // first processor's memory.
    auto other = wnd::test::makeProcessor();
    other->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    WendraxaEditor restored(*other);
    EXPECT_EQ(restored.getWidth(), 520);
    EXPECT_EQ(static_cast<int>(restored.getProperties()["wndLook"]), 2);

    // The second trip changes both values, so anything left over from the first load would show.
    editor->setHoodOpen(true);
    processor().look = 1;
    processor().getStateInformation(state);
    other->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    WendraxaEditor again(*other);
    EXPECT_EQ(again.getWidth(), 1200);
    EXPECT_EQ(static_cast<int>(again.getProperties()["wndLook"]), 1);
}

TEST_F(EditorWindow, EachLookPaintsItsBackgroundAndHoodAndTheHintOnlyWithTheHoodOpen)
{
    struct Case
    {
        int look;
        const char* name;
        juce::uint32 background, hood, textDim;
    };
    // Background, hood and dim text colours are typed in rather than read from the palette, so an
    // accidental palette change fails here.
    const Case cases[] = {{0, "ink", 0xffefe9de, 0xfff4efe6, 0xff6b6258},
                          {1, "glass", 0xff16151b, 0xff1b1a21, 0xff8d8778},
                          {2, "signal", 0xff070b16, 0xff0a1020, 0xff7d8aa3}};
    // The middle of the hint's line, between the places of the face's two sliders.
    const juce::Rectangle<int> hintArea(210, 580, 100, 18);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        processor().look = c.look;
        for (const bool hood : {true, false})
        {
            processor().hoodOpen = hood;
            reopen();
            const auto image = cskl::test::snapshot(*editor);
            cskl::test::savePng(image, juce::String("wendraxa-window-") + c.name + (hood ? "-hood" : "-face"));
            // Fatal on purpose: the pixel checks below reach x = 1190, which exists only at the
            // full width.
            ASSERT_EQ(image.getWidth(), hood ? 1200 : 520);
            EXPECT_EQ(image.getPixelAt(5, 5).getARGB(), c.background);
            // Text edges blend into the background, so pixels are counted within a tolerance
            // instead of being matched exactly.
            const int hintPixels = uitest::countNear(image, hintArea, juce::Colour(c.textDim), 30);
            if (hood)
            {
                EXPECT_EQ(image.getPixelAt(1190, 630).getARGB(), c.hood);
                // The face covers columns 0 to 519. Column 520 is the dividing line, and 536 is
                // already plain hood.
                EXPECT_EQ(image.getPixelAt(536, 300).getARGB(), c.hood);
                EXPECT_EQ(image.getPixelAt(520, 300).getARGB(), wnd::theme::palette(c.look).line.getARGB());
                EXPECT_GT(hintPixels, 20);
            }
            else
            {
                EXPECT_EQ(hintPixels, 0);
            }
        }
    }
}

TEST_F(EditorWindow, AreaTipsAnswerOnlyInTheOpenHood)
{
    editor->setHoodOpen(true);
    // The points sit on the edges: x 552 and 1168 belong to the status band while 551 and 1169 do
    // not, and y 91 belongs while 92 does not.
    EXPECT_EQ(editor->areaTipAt({552, 68}), "status");
    EXPECT_EQ(editor->areaTipAt({1168, 91}), "status");
    EXPECT_EQ(editor->areaTipAt({700, 376}), "transcript");
    EXPECT_EQ(editor->areaTipAt({700, 461}), "transcript");
    EXPECT_EQ(editor->areaTipAt({551, 80}), "");
    EXPECT_EQ(editor->areaTipAt({1169, 80}), "");
    EXPECT_EQ(editor->areaTipAt({700, 92}), "");
    EXPECT_EQ(editor->areaTipAt({700, 300}), "");
    editor->setHoodOpen(false);
    // These points lie beyond the closed window's 520 pixels, but the method can still be asked
    // about them, so it has to check the hood itself.
    EXPECT_EQ(editor->areaTipAt({700, 80}), "");
    EXPECT_EQ(editor->areaTipAt({700, 400}), "");
}

TEST_F(EditorWindow, TheStatusBandRepaintsOnlyWhenItsTextChangesAndNeverWithTheHoodClosed)
{
    editor->setHoodOpen(true);
    editor->tick();
    EXPECT_EQ(editor->statusRepaints, 1); // the first tick sees a new text
    editor->tick();
    editor->tick();
    EXPECT_EQ(editor->statusRepaints, 1);

    // Length and spacing both equal the total, so this is a single burst of 24000 frames, half a
    // second at 48 kHz. Hearing it changes the status text.
    rig.play(wnd::test::toneBursts(24000, 0, 24000, 24000, 0.3f));
    editor->tick();
    EXPECT_EQ(editor->statusRepaints, 2);
    EXPECT_EQ(editor->lastStatus, editor->statusText());
    editor->tick();
    EXPECT_EQ(editor->statusRepaints, 2);

    editor->setHoodOpen(false);
    rig.silence(24000);
    editor->tick();
    EXPECT_EQ(editor->lastStatus, editor->statusText()); // still followed,
    EXPECT_EQ(editor->statusRepaints, 2);                // but nothing of the band shows
}

TEST_F(EditorWindow, TheTranscriptBandRepaintsWhenTheAnswerCountChangesWhileTheHoodIsOpen)
{
    editor->setHoodOpen(true);
    editor->tick();
    EXPECT_EQ(editor->transcriptRepaints, 1); // -1 at the start: the first tick sees a change
    editor->tick();
    EXPECT_EQ(editor->transcriptRepaints, 1);
    // Set directly, without a real answer: the band watches the count alone.
    processor().answerCount = 3;
    editor->tick();
    EXPECT_EQ(editor->transcriptRepaints, 2);
    EXPECT_EQ(editor->lastAnswer, 3);

    editor->setHoodOpen(false);
    // The count is followed while the hood is closed, but no repaint is spent on a band that does
    // not show.
    processor().answerCount = 4;
    editor->tick();
    EXPECT_EQ(editor->lastAnswer, 4);
    EXPECT_EQ(editor->transcriptRepaints, 2);
}

TEST_F(EditorWindow, MenusHangOnTheTopLevelComponentAndCloseWithTheEditor)
{
    if (!uitest::hasDisplay())
        GTEST_SKIP() << "pop-up menus need a display";
    // A host's window outlives the editor it holds.
    juce::Component window;
    window.setBounds(0, 0, 1200, 640);
    window.addAndMakeVisible(*editor);
    editor->setHoodOpen(true);

    auto& help = editor->helpButton;
    help.mouseUp(uitest::mouseAt(help, {16.0f, 16.0f}));
    uitest::pumpMessages();
    ASSERT_EQ(window.getNumChildComponents(), 2); // the editor and its menu

    // Deletes the editor with its menu still open; the menu hangs on the window, so it would stay
    // behind if the editor did not close it.
    editor.reset();
    uitest::pumpMessages();
    EXPECT_EQ(window.getNumChildComponents(), 0);
}

TEST_F(EditorWindow, ItsOwnTimerFollowsTheStatus)
{
    editor->setHoodOpen(true);
    // However many timer ticks fall into this time, an unchanged text may cause just one repaint.
    wnd::test::pumpFor(200);
    EXPECT_EQ(editor->statusRepaints, 1);
    EXPECT_EQ(editor->lastStatus, editor->statusText());
    rig.play(wnd::test::toneBursts(24000, 0, 24000, 24000, 0.3f));
    wnd::test::pumpFor(200);
    EXPECT_EQ(editor->statusRepaints, 2);
    EXPECT_EQ(editor->lastStatus, editor->statusText());
}

TEST_F(EditorWindow, TheHelpMenuOffersTheManualWhichIsCopiedPrivatelyAndOpened)
{
    EXPECT_EQ(uitest::menuLines(editor->helpMenu()), juce::StringArray("1 Manual"));
    const auto [data, size] = WendraxaEditor::embeddedManual();
    // Fatal, because the comparison below reads through the pointer.
    ASSERT_NE(data, nullptr);
    ASSERT_GT(size, 1000);
    // The signature a PDF file starts with.
    EXPECT_EQ(std::memcmp(data, "%PDF-", 5), 0);

    // Records the paths it is asked to open, so no viewer starts.
    opener.useRecorder();
    editor->helpMenuResult(1);
    const auto copy = cskl::privateTemporaryFolder().getChildFile("Wendraxa Manual.pdf");
    juce::MemoryBlock held;
    ASSERT_TRUE(copy.loadFileAsData(held));
    EXPECT_EQ(held, juce::MemoryBlock(data, static_cast<size_t>(size)));
    // Exactly one file was opened, and it was the copy.
    EXPECT_EQ(opener.opened(), juce::StringArray(copy.getFullPathName()));
}

TEST_F(EditorWindow, WithNothingToOpenItTheManualIsOfferedInASaveDialog)
{
    opener.useNone();
    const auto chosen = tempHome.home().getChildFile("chosen.pdf");
    juce::String title, pattern;
    juce::File proposed;
    // Stands in for the dialog: it notes what was proposed and answers with a file in the
    // temporary home. It refers to locals of this test, and the fixture's destructor takes it out
    // again.
    cskl::setManualSaveDialogForTesting([&](const juce::String& t, const juce::File& p, const juce::String& f)
    {
        title = t;
        proposed = p;
        pattern = f;
        return chosen;
    });
    editor->helpMenuResult(1);
    EXPECT_EQ(title, "Save the manual");
    EXPECT_EQ(proposed, juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile("Wendraxa Manual.pdf"));
    EXPECT_EQ(pattern, "*.pdf");
    // The manual has to land in the chosen file, not in the proposed one.
    EXPECT_EQ(chosen.getSize(), static_cast<juce::int64>(WendraxaEditor::embeddedManual().second));

    // Cleared so that a dialog opened by the dismissed menu would show up as a new title.
    title = {};
    editor->helpMenuResult(0); // dismissed
    EXPECT_TRUE(title.isEmpty());
}
} // namespace
