// The window: its size from the settings file, the controls' places on the design surface at
// every scale, the mouse gestures that become undo steps, the secondary click that opens the
// editor menu, what closing the window leaves behind, and the level meters running by their own
// timers while audio flows.
#include "EditorRig.h"

#include "common/UserFolders.h"
#include "support/BackgroundRender.h"

#include <thread>

namespace
{
using plntest::EditorTest;

// The tests here work on one editor at a time, reached directly through its members. A stored
// window size is read when an editor is built, so a test stores it first and then calls reopen().
class EditorWindow : public EditorTest
{
protected:
    void storeWindowSize (const juce::String& text)
    {
        // Uses the editor's own settings options, so the value ends up in the file the next editor
        // reads.
        cskl::openSettings (PellonarEditor::settingsOptions())->setValue ("windowSize", text);
    }
    juce::File settingsFile() const { return cskl::settingsFile (PellonarEditor::settingsOptions()); }

    // Every control with its bounds on the surface, in the surface's child order.
    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> expectedChildren()
    {
        // The pointers belong to the current editor, so the list has to be made again after
        // reopen(). The bounds are in the unscaled 1200 x 600 surface, which is why one table
        // serves for all the window sizes.
        auto& e = *editor;
        return { { &e.inLevel, { 22, 60, 60, 168 } },        { &e.spectrum, { 95, 60, 446, 168 } },
                 { &e.scope, { 552, 62, 164, 164 } },        { &e.correlation, { 726, 60, 91, 168 } },
                 { &e.outLevel, { 830, 60, 60, 168 } },      { &e.infoLine, { 95, 236, 722, 28 } },
                 { &e.chain, { 82, 270, 748, 314 } },        { &e.inputKnob, { 16, 454, 72, 87 } },
                 { &e.outputKnob, { 824, 454, 72, 87 } },    { &e.usualOrderButton, { 18, 354, 68, 24 } },
                 { &e.allOnButton, { 18, 382, 68, 24 } },    { &e.allOffButton, { 18, 410, 68, 24 } },
                 { &e.lens, { 909, 57, 94, 98 } },           { &e.heat, { 1012, 60, 172, 88 } },
                 { &e.kaputtFader, { 912, 177, 112, 293 } }, { &e.morphSlider, { 1018, 177, 160, 293 } },
                 { &e.mixKnob, { 912, 492, 80, 87 } },       { &e.accidents, { 1012, 524, 172, 28 } },
                 { &e.presetStrip, { 592, 12, 280, 28 } },   { &e.saveButton, { 876, 12, 60, 28 } },
                 { &e.copyButton, { 948, 12, 60, 28 } },     { &e.pasteButton, { 1012, 12, 60, 28 } },
                 { &e.undoButton, { 1084, 12, 28, 28 } },    { &e.redoButton, { 1116, 12, 28, 28 } },
                 { &e.mixLock, { 973, 561, 16, 16 } },       { &e.limitButton, { 826, 354, 68, 24 } },
                 { &e.monoButton, { 826, 382, 68, 24 } },    { &e.matchButton, { 826, 410, 68, 24 } },
                 { &e.helpButton, { 1156, 12, 28, 28 } } };
    }
};

TEST_F (EditorWindow, OpensAtTheStoredSizeWithinItsLimits)
{
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 600);
    EXPECT_FALSE (settingsFile().exists()); // reading never writes

    // The size is 1200 x 600 times the stored factor, held between 0.75 and 2. "large" reads as 0
    // and ends at the lower limit; infinity and NaN cannot be limited in a useful way and give the
    // normal size.
    const struct
    {
        const char* stored;
        int width, height;
    } cases[] = { { "1.5", 1800, 900 }, { "1.25", 1500, 750 }, { "0.75", 900, 450 }, { "0.1", 900, 450 },
                  { "large", 900, 450 }, { "2", 2400, 1200 }, { "5", 2400, 1200 }, { "inf", 1200, 600 },
                  { "nan", 1200, 600 } };
    for (const auto& c : cases)
    {
        storeWindowSize (c.stored);
        reopen();
        EXPECT_EQ (editor->getWidth(), c.width) << c.stored;
        EXPECT_EQ (editor->getHeight(), c.height) << c.stored;
        // The surface keeps its design size at each scale and only its transform changes, so the
        // layout needs no numbers per scale.
        EXPECT_EQ (editor->surface.getBounds(), juce::Rectangle<int> (0, 0, 1200, 600)) << c.stored;
        EXPECT_EQ (editor->surface.getTransform(), juce::AffineTransform::scale (editor->scale)) << c.stored;
    }
    EXPECT_EQ (settingsFile(), tempHome.home().getChildFile (".config/Caskerel/Pellonar.settings"));
}

TEST_F (EditorWindow, EveryControlSitsInItsPlaceAndOrderAtEveryScale)
{
    for (const auto* stored : { "0.75", "1", "1.25", "1.5", "2" })
    {
        storeWindowSize (stored);
        reopen();
        auto& surface = editor->surface;
        // The surface is the editor's only child, so no control can escape the scaling.
        ASSERT_EQ (editor->getNumChildComponents(), 1);
        EXPECT_EQ (editor->getChildComponent (0), &surface);

        const auto expected = expectedChildren();
        // This has to stop the test when the counts differ, because the loop indexes both lists by
        // the same number.
        ASSERT_EQ (surface.getNumChildComponents(), (int) expected.size()) << stored;
        for (int i = 0; i < (int) expected.size(); ++i)
        {
            // The order matters because later children are drawn on top and get the mouse first.
            // mixLock, for one, lies wholly inside the bounds of mixKnob and could not be reached
            // from behind it.
            EXPECT_EQ (surface.getChildComponent (i), expected[(size_t) i].first) << stored << " child " << i;
            EXPECT_EQ (expected[(size_t) i].first->getBounds(), expected[(size_t) i].second) << stored << " child " << i;
            EXPECT_TRUE (expected[(size_t) i].first->isVisible());
        }
        EXPECT_FALSE (editor->getWantsKeyboardFocus());
        EXPECT_EQ (&editor->getLookAndFeel(), &editor->look);
    }
}

TEST_F (EditorWindow, AChosenWindowSizeAppliesNowAndToTheNextEditor)
{
    // The size entries are numbered 100 + percent, from 175 for 75 % to 300 for 200 %, which keeps
    // them apart from the manual's 1.
    EXPECT_EQ (plntest::menuLines (editor->createHelpMenu(), true),
               juce::StringArray ({ "> Window Size", "175 75 %", "200 100 % (ticked)", "225 125 %", "250 150 %", "300 200 %",
                                    "1 Manual" }));

    // 250 means 150 %, so the factor is 1.5: 1200 x 1.5 = 1800 wide and 600 x 1.5 = 900 high.
    editor->helpMenuResult (250);
    EXPECT_EQ (editor->getWidth(), 1800);
    EXPECT_EQ (editor->getHeight(), 900);
    EXPECT_EQ (cskl::openSettings (PellonarEditor::settingsOptions())->getValue ("windowSize"), "1.5");
    EXPECT_TRUE (plntest::menuLines (editor->createHelpMenu(), true).contains ("250 150 % (ticked)"));

    // A second editor on the same processor, built while the first is still open, has to find the
    // new size already stored.
    PellonarEditor next (*processor);
    EXPECT_EQ (next.getWidth(), 1800);
    EXPECT_EQ (next.getHeight(), 900);

    // The same size again only lays the window out; the file stays as it was.
    const auto stamp = juce::Time (2001, 0, 1, 0, 0);
    // An old time serves as a marker: if the file were written again, its time would move to the
    // present.
    ASSERT_TRUE (settingsFile().setLastModificationTime (stamp));
    // The transform is cleared by hand so that the layout has something to restore. Without this
    // the check below would pass even if choosing the same size did nothing.
    editor->surface.setTransform ({});
    editor->helpMenuResult (250);
    EXPECT_EQ (settingsFile().getLastModificationTime(), stamp);
    EXPECT_EQ (editor->surface.getTransform(), juce::AffineTransform::scale (1.5f));

    // 0 is a menu closed without a choice and must leave the size alone.
    editor->helpMenuResult (0);
    EXPECT_EQ (editor->getWidth(), 1800);
}

TEST_F (EditorWindow, AClickOnLimitIsOneUndoStepAndOneOnUndoIsNone)
{
    // Repeats the order of a real click: the press reaches the editor first, then the button acts,
    // then the release comes. The change has to fall between press and release to become one undo
    // step.
    auto click = [&] (juce::Button& button)
    {
        const auto e = uitest::mouseAt (button, { 5.0f, 5.0f });
        editor->mouseDown (e);
        button.onClick();
        editor->mouseUp (e);
    };

    click (editor->limitButton);
    EXPECT_EQ (value ("outLimit"), 0.0f); // the limiter starts on
    EXPECT_EQ (processor->undoStack.size(), 1u);

    // This click is also framed by a press and a release. If that recorded a step, undoing would
    // refill the undo list and lose the redo entry, so the state after it is checked in full.
    click (editor->undoButton);
    EXPECT_EQ (value ("outLimit"), 1.0f);
    EXPECT_TRUE (processor->undoStack.empty());
    EXPECT_EQ (processor->redoStack.size(), 1u);
    EXPECT_FALSE (editor->undoButton.isEnabled());
    EXPECT_TRUE (editor->redoButton.isEnabled());

    // A press on the background that changes nothing leaves no step.
    click (editor->redoButton);
    const auto e = uitest::mouseAt (editor->surface, { 300.0f, 20.0f });
    editor->mouseDown (e);
    editor->mouseUp (e);
    EXPECT_EQ (processor->undoStack.size(), 1u);
}

TEST_F (EditorWindow, ASecondaryClickOnTheBackgroundOrADisplayOpensTheEditorMenu)
{
    if (! uitest::hasDisplay())
        GTEST_SKIP() << "pop-up menus need a display";

    // Passed with the mouse event so that the press counts as a secondary click on each system.
    const auto popup = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const struct
    {
        // Only the background may open the menu. The knob and the button stand for controls, where
        // a secondary click must not bring up the editor's menu.
        juce::Component* where;
        bool opens;
    } cases[] = { { &editor->surface, true }, { editor.get(), true }, { &editor->inputKnob, false },
                  { &editor->limitButton, false } };
    for (const auto& c : cases)
    {
        const int before = editor->surface.getNumChildComponents();
        editor->mouseDown (uitest::mouseAt (*c.where, { 4.0f, 4.0f }, popup));
        // A menu is drawn inside the surface (checked at once: a slow run may see it time out).
        EXPECT_EQ (editor->surface.getNumChildComponents(), before + (c.opens ? 1 : 0)) << c.where->getName();
        // The menu has to be gone before the next case counts the children, and it takes a run of
        // the message loop to close it.
        juce::PopupMenu::dismissAllActiveMenus();
        uitest::pumpMessages();
    }
    // A secondary click records no undo step.
    EXPECT_TRUE (processor->undoStack.empty());
}

TEST_F (EditorWindow, ClosingTurnsMonoOffReleasesAPinAndClosesAnOpenStep)
{
    // The mono check, the pin and the open edit are state of the processor, which lives on without
    // a window. Left as they are, nothing on screen would show them or let the user end them.
    editor->monoButton.onClick();
    EXPECT_TRUE (processor->monoCheck.load());
    EXPECT_TRUE (editor->monoButton.getToggleState());
    processor->engine.autoPin.store (1);
    // Opens a step without ending it, as when the window closes while the mouse is still down.
    processor->beginEdit();
    set ("mix", 0.3f);

    editor.reset();

    EXPECT_FALSE (processor->monoCheck.load());
    EXPECT_EQ (processor->engine.autoPin.load(), -1);
    EXPECT_EQ (processor->undoStack.size(), 1u); // the step whose release never came
}

TEST_F (EditorWindow, AMenuAnsweredAfterTheWindowClosedDoesNothing)
{
    if (! uitest::hasDisplay())
        GTEST_SKIP() << "pop-up menus need a display";
    editor->showMenu();
    editor->showHelpMenu();
    editor->showABMenu();
    uitest::pumpMessages();

    // The editor is destroyed while its menus are open, and dismissing them afterwards delivers
    // their answers. The callbacks must notice that the editor is gone; using it would be a read
    // of freed memory.
    editor.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    uitest::pumpMessages();
    EXPECT_TRUE (processor->undoStack.empty());
}

// With audio flowing on a thread of its own, the IN and OUT meters move by their own timers
// through the message loop; nothing here calls a timer by hand.
TEST_F (EditorWindow, BothLevelMetersMoveWhileAudioRuns)
{
    cskl::test::BackgroundRender audio (*processor);
    ASSERT_TRUE (audio.layoutAccepted());
    auto& e = *editor;
    // True only when all four displays have risen above -30 dB, so the wait does not end at the
    // first one that moves.
    const auto moved = [&]
    {
        return e.inMeter.level (0) > -30.0f && e.outMeter.level (0) > -30.0f && e.inLevel.held (0) > -30.0f
               && e.outLevel.held (0) > -30.0f;
    };
    // Three seconds is an upper limit for a slow machine; the loop ends as soon as the meters have
    // moved.
    const auto deadline = juce::Time::getMillisecondCounter() + 3000;
    while (! moved() && juce::Time::getMillisecondCounter() < deadline)
    {
        // JUCE timers call back on the message thread, which is this one, so the meters stand
        // still unless messages are run here. The short sleep leaves time to the audio thread.
        uitest::pumpMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    // Checked one by one after the wait, so a failure names the meter that stood still.
    EXPECT_GT (e.inMeter.level (0), -30.0f);
    EXPECT_GT (e.outMeter.level (0), -30.0f);
    EXPECT_GT (e.inLevel.held (0), -30.0f);
    EXPECT_GT (e.outLevel.held (0), -30.0f);
    // Stops the audio before the editor and the processor are destroyed, and fails if the output
    // held infinite or NaN samples.
    EXPECT_TRUE (audio.stopAndCheckFinite());
}
} // namespace
