// The editor window: its size and header layout, the page that follows "mode", the 30 Hz timer's
// reels, heads and triple knob, the shared default look, pictures of the window, and opening and
// closing editors while the audio keeps running.
#include "EditorRig.h"

#include "support/BackgroundRender.h"
#include "support/Snapshot.h"
#include "tapedeck/widgets/Palette.h"

#include <cmath>

using editortest::EditorTest;

namespace
{
class EditorWindow : public EditorTest
{
protected:
    void publish (int tape, float speed, bool active, float headDelayMs)
    {
        processor.readout.tapeSpeed[tape] = speed;
        processor.readout.tapeActive[tape] = active;
        processor.readout.headDelayMs[tape] = headDelayMs;
    }

    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            editor->timerCallback();
    }

    bool showsEasy() const { return editor->easyPage.isVisible() && ! editor->proPage.isVisible() && editor->modeSwitch.easy; }
    bool showsPro() const { return editor->proPage.isVisible() && ! editor->easyPage.isVisible() && ! editor->modeSwitch.easy; }
};

TEST_F (EditorWindow, OpensAt1040By532WithTheHeaderControlsInPlace)
{
    EXPECT_EQ (editor->getWidth(), 1040);
    EXPECT_EQ (editor->getHeight(), 532);
    EXPECT_FALSE (editor->isResizable());

    struct Row
    {
        const char* what;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    const Row rows[] = {
        { "surface", &editor->surface, { 0, 0, 1040, 532 } },
        { "mode switch", &editor->modeSwitch, { 450, 17, 140, 30 } },
        { "preset label", &editor->presetLabel, { 604, 17, 62, 30 } },
        { "previous", &editor->previousButton, { 666, 17, 30, 30 } },
        { "preset box", &editor->presetBox, { 700, 17, 210, 30 } },
        { "next", &editor->nextButton, { 914, 17, 30, 30 } },
        { "random", &editor->randomButton, { 952, 17, 30, 30 } },
        { "help", &editor->helpButton, { 990, 17, 30, 30 } },
        { "Easy page", &editor->easyPage, { 0, 64, 1040, 468 } },
        { "Pro page", &editor->proPage, { 0, 64, 1040, 468 } },
        { "preset dialog", &editor->presetDialog, { 0, 0, 1040, 532 } },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (row.component->getBounds(), row.bounds) << row.what;
        EXPECT_EQ (row.component == &editor->surface ? (juce::Component*) editor.get() : &editor->surface,
                   row.component->getParentComponent())
            << row.what;
    }

    EXPECT_EQ (editor->presetLabel.getText(), "PRESET");
    EXPECT_EQ (editor->previousButton.getTooltip(), "Previous preset");
    EXPECT_EQ (editor->nextButton.getTooltip(), "Next preset");
    EXPECT_EQ (editor->randomButton.getTooltip(), "Random: set everything to new, random values");
    EXPECT_EQ (editor->helpButton.getTooltip(), "Window size and manual");
    // When shown, the dialog lies over everything but the tooltips.
    EXPECT_FALSE (editor->presetDialog.isVisible());
    const int count = editor->surface.getNumChildComponents();
    EXPECT_EQ (editor->surface.getChildComponent (count - 1), &editor->tooltipWindow);
    EXPECT_EQ (editor->surface.getChildComponent (count - 2), &editor->presetDialog);
}

// Regression: the editor used to switch keyboard focus off for every control, so the preset box
// could not be used from the keyboard and its focus outline never showed. The controls keep the
// framework's own focus settings.
TEST_F (EditorWindow, ThePresetBoxAndTheControlsCanTakeTheKeyboard)
{
    EXPECT_TRUE (editor->presetBox.getWantsKeyboardFocus());
    EXPECT_TRUE (editor->presetBox.getMouseClickGrabsKeyboardFocus());
    EXPECT_TRUE (editor->presetDialog.getWantsKeyboardFocus());

    const juce::ComboBox plainBox;
    const juce::Slider plainSlider;
    std::function<void (juce::Component&)> check = [&] (juce::Component& c)
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (&c))
        {
            EXPECT_EQ (slider->getWantsKeyboardFocus(), plainSlider.getWantsKeyboardFocus()) << slider->getName();
        }
        if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        {
            EXPECT_EQ (box->getWantsKeyboardFocus(), plainBox.getWantsKeyboardFocus()) << box->getName();
        }
        for (auto* child : c.getChildren())
            check (*child);
    };
    check (*editor);
}

TEST_F (EditorWindow, OpensOnThePageThatModeSelects)
{
    EXPECT_TRUE (showsEasy());

    set ("mode", 1.0f);
    reopen();
    EXPECT_TRUE (showsPro());
}

TEST_F (EditorWindow, AModeChangedByTheHostSwitchesThePageWithinOneTick)
{
    log.clear();
    set ("mode", 1.0f);
    EXPECT_TRUE (showsEasy());
    tick();
    EXPECT_TRUE (showsPro());

    processor.setCurrentProgram (0); // an Easy factory preset chosen by the host
    tick();
    EXPECT_TRUE (showsEasy());
    EXPECT_EQ (log.programChangedNotices, 0);
}

TEST_F (EditorWindow, OnlyTheVisiblePagesReelsTurn)
{
    publish (0, 1.0f, true, 18.0f);
    publish (1, 1.01f, true, 21.0f);
    tick();

    auto& easyL = editor->easyPage.tapeL.reel;
    auto& easyR = editor->easyPage.tapeR.reel;
    EXPECT_NEAR (easyL.angle, 0.0942477882f, 1e-6f);                      // 0.45 turns a second at nominal speed
    EXPECT_NEAR (easyR.angle, 1.4f * 0.0942477882f, 1e-5f);                // 1 % faster turns 40 % more
    EXPECT_NEAR (easyR.cents, 0.2f * 1200.0f * std::log2 (1.01f), 1e-3f);
    EXPECT_EQ (editor->proPage.tapeL.reel.angle, 0.0f);
    EXPECT_EQ (editor->proPage.tapeR.reel.angle, 0.0f);

    set ("mode", 1.0f);
    tick();
    EXPECT_GT (editor->proPage.tapeL.reel.angle, 0.0f);
    EXPECT_NEAR (easyL.angle, 0.0942477882f, 1e-6f); // the hidden page's reels keep their angle
}

TEST_F (EditorWindow, AMutedTapeSlowsToAStopAndOddSpeedsStayFinite)
{
    struct Case
    {
        const char* what;
        float speed;
        bool active;
        float activityAfterOneTick;
        float centsTarget;
        bool backwards;
    };
    const Case cases[] = {
        { "muted", 1.0f, false, 11.0f / 12.0f, 0.0f, false },
        { "stopped tape", 0.0f, true, 1.0f, 0.0f, true },
        { "negative speed", -0.5f, true, 1.0f, 0.0f, true },
        { "slowed below 0.975", 0.97f, true, 1.0f, 1200.0f * std::log2 (0.97f), true },
    };

    for (const auto& c : cases)
    {
        reopen();
        auto& reel = editor->easyPage.tapeL.reel;
        publish (0, c.speed, c.active, 10.0f);
        tick();
        EXPECT_NEAR (reel.activity, c.activityAfterOneTick, 1e-6f) << c.what;
        EXPECT_EQ (reel.angle < 0.0f, c.backwards) << c.what;
        tick (200);
        EXPECT_NEAR (reel.cents, c.centsTarget, 1e-2f) << c.what;
        EXPECT_TRUE (std::isfinite (reel.angle)) << c.what;
        EXPECT_LT (std::abs (reel.angle), 37.6991119f) << c.what;
        if (! c.active)
        {
            EXPECT_LT (reel.activity, 0.001f) << c.what; // about a second at 30 Hz, then still
        }
    }
}

TEST_F (EditorWindow, HeadBandsOpenAtOnceAndCloseInSlowly)
{
    publish (0, 1.0f, true, 18.0f);
    publish (1, 1.0f, false, 25.0f);
    tick();

    const auto& head = editor->easyPage.offsetDisplay.headL;
    EXPECT_FLOAT_EQ (head.ms, 18.0f);
    EXPECT_FLOAT_EQ (head.highMs, 18.0f);
    EXPECT_FLOAT_EQ (head.lowMs, 18.0f * 0.04f);
    EXPECT_FALSE (editor->easyPage.offsetDisplay.headR.active);

    tick();
    EXPECT_FLOAT_EQ (head.lowMs, 0.72f + (18.0f - 0.72f) * 0.04f);

    // On the Pro page the heads are left alone.
    set ("mode", 1.0f);
    publish (0, 1.0f, true, 40.0f);
    tick();
    EXPECT_FLOAT_EQ (head.ms, 18.0f);
}

TEST_F (EditorWindow, TheTripleKnobRepaintsWhenTheMappingItShowsChanges)
{
    auto& knob = editor->easyPage.tripleKnob;
    tick();
    // "movement" 40 % and the default mapping of Delay 18 ms, Offset 50 %.
    EXPECT_EQ (knob.lastKey, "0.4000|0.814|0.720|0.814|0.720|0.934|0.936");

    set ("offset", 0.0f); // the knob hears nothing of this but the timer does
    tick();
    EXPECT_EQ (knob.lastKey, "0.4000|0.814|0.720|0.814|0.720|0.814|0.720");

    set ("mode", 1.0f);
    set ("offset", 50.0f);
    tick();
    EXPECT_EQ (knob.lastKey, "0.4000|0.814|0.720|0.814|0.720|0.814|0.720"); // not on the Pro page
}

TEST_F (EditorWindow, OpenEditorsShareOneDefaultLookUntilTheLastCloses)
{
    auto* shared = dynamic_cast<TrevassaLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE (shared, nullptr);

    auto second = std::make_unique<TrevassaEditor> (processor);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);

    editor.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);

    second.reset();
    EXPECT_EQ (dynamic_cast<TrevassaLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST_F (EditorWindow, PicturesOfBothPagesAtTheSmallestUsualAndLargestSizes)
{
    processor.setCurrentProgram (0);
    publish (0, 1.004f, true, 17.2f);
    publish (1, 0.996f, true, 22.8f);

    struct Shot
    {
        int percent;
        bool pro;
        const char* name;
    };
    for (const auto& shot : { Shot { 100, false, "trevassa_editor_easy_100" }, Shot { 100, true, "trevassa_editor_pro_100" },
                              Shot { 200, false, "trevassa_editor_easy_200" }, Shot { 200, true, "trevassa_editor_pro_200" } })
    {
        editor->helpMenuResult (1000 + shot.percent);
        if (shot.pro != (value ("mode") > 0.5f))
            editor->modeChanged (! shot.pro);
        tick (20);

        const auto image = cskl::test::snapshot (*editor);
        cskl::test::savePng (image, shot.name);

        const int s = shot.percent / 100;
        ASSERT_EQ (image.getWidth(), 1040 * s) << shot.name;
        ASSERT_EQ (image.getHeight(), 532 * s) << shot.name;
        // Header band, the panels' cream below it and the Tape L strip's band in its accent.
        EXPECT_TRUE (widgettest::pixelNear (image, 300 * s, 5 * s, palette::header, 4)) << shot.name;
        EXPECT_TRUE (widgettest::pixelNear (image, 520 * s, 500 * s, palette::panel, 30)) << shot.name;
        EXPECT_TRUE (widgettest::pixelNear (image, 200 * s, 84 * s, palette::accentL, 30)) << shot.name;
        EXPECT_GT (cskl::test::paintedFraction (image), 0.5) << shot.name;
    }

    // And the save dialog over the window.
    editor->helpMenuResult (1100);
    choose (3001);
    cskl::test::savePng (cskl::test::snapshot (*editor), "trevassa_editor_save_dialog_100");
}

// Hosts open and close the window while they keep rendering; nothing may break either side.
TEST_F (EditorWindow, EditorsOpenAndCloseWhileAudioRuns)
{
    editor.reset();
    cskl::test::BackgroundRender audio (processor);
    ASSERT_TRUE (audio.layoutAccepted());

    for (int round = 0; round < 40; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> opened (processor.createEditorIfNeeded());
        auto& e = dynamic_cast<TrevassaEditor&> (*opened);
        for (int i = 0; i < 5; ++i)
            e.timerCallback();
        e.modeChanged (round % 2 == 0 ? false : true);
        e.stepPreset (round % 3 == 0 ? -1 : +1);
        e.randomButtonClicked();
        widgettest::pumpMessages();
        processor.editorBeingDeleted (opened.get()); // what the host's wrapper does
        opened.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    // Let the audio side get through some blocks with every editor gone, too.
    audio.waitForBlocks (64);
    EXPECT_TRUE (audio.stopAndCheckFinite());
}
} // namespace
