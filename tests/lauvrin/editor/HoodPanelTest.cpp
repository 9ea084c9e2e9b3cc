// The hood panel: its layout at the window's size, the status line, the heat meter, the settings
// sliders, undo and redo after a restore elsewhere, rows held still during a drag, the flashed
// captions with the real timers running, and pictures per look.
#include "HoodRig.h"
#include "support/HostThread.h"

#include <cmath>
#include <thread>

namespace lvrtest
{
namespace
{
using PanelTest = HoodTest;
using R = juce::Rectangle<int>;

TEST_F (PanelTest, TheLayoutAt680By640)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb, fx::filter }));
    auto& h = hood();
    ASSERT_EQ (h.getBounds(), R (520, 0, 680, 640));
    EXPECT_EQ (h.titleArea, R (32, 24, 206, 32));
    EXPECT_EQ (h.undoButton.getBounds(), R (246, 24, 32, 32));
    EXPECT_EQ (h.redoButton.getBounds(), R (284, 24, 32, 32));
    EXPECT_EQ (h.heatLabelArea, R (334, 24, 48, 32));
    EXPECT_EQ (h.heatBarArea, R (390, 37, 80, 6));
    EXPECT_EQ (h.heatValueArea, R (478, 24, 34, 32));
    EXPECT_EQ (h.rollArea, R (526, 24, 72, 32));
    EXPECT_EQ (h.manualButton.getBounds(), R (616, 24, 32, 32));
    EXPECT_EQ (h.statusArea, R (32, 70, 616, 15));
    EXPECT_EQ (h.addButton.getBounds(), R (32, 99 + 56 * 4, 616, 36));
    EXPECT_EQ (h.keepsCaptionArea, R (32, 520, 148, 12));
    EXPECT_EQ (h.heatCaptionArea, R (200, 520, 192, 12));
    EXPECT_EQ (h.patchCaptionArea, R (412, 520, 236, 12));
    EXPECT_EQ (h.keepFxButton.getBounds(), R (32, 540, 148, 20));
    EXPECT_EQ (h.keepValuesButton.getBounds(), R (32, 566, 148, 20));
    EXPECT_EQ (h.keepOrderButton.getBounds(), R (32, 592, 148, 20));
    const int heatXs[] = { 200, 248, 296, 344 };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (h.heatButtons[static_cast<std::size_t> (k)]->getBounds(), R (heatXs[k], 540, 48, 30)) << k;
    EXPECT_EQ (h.glideSlider.getBounds(), R (200, 578, 90, 40));
    EXPECT_EQ (h.tailSlider.getBounds(), R (302, 578, 90, 40));
    EXPECT_EQ (h.prevButton.getBounds(), R (412, 540, 30, 30));
    EXPECT_EQ (h.presetButton.getBounds(), R (448, 540, 164, 30));
    EXPECT_EQ (h.nextButton.getBounds(), R (618, 540, 30, 30));
    EXPECT_EQ (h.copyButton.getBounds(), R (412, 578, 74, 30));
    EXPECT_EQ (h.pasteButton.getBounds(), R (492, 578, 74, 30));
    EXPECT_EQ (h.unlockButton.getBounds(), R (572, 578, 76, 30));
    EXPECT_EQ (h.undoButton.getTitle(), "Undo");
    EXPECT_EQ (h.redoButton.getTitle(), "Redo");
    EXPECT_EQ (h.manualButton.getTitle(), "Manual");
    EXPECT_EQ (h.prevButton.getTitle(), "Previous preset");
    EXPECT_EQ (h.nextButton.getTitle(), "Next preset");
    EXPECT_EQ (h.addButton.label, "ADD EFFECT (6 MAX)");
}

TEST_F (PanelTest, TheAddButtonFollowsTheLastRowAndIsOffAtSix)
{
    std::vector<int> types { fx::drive, fx::delay, fx::reverb };
    for (const int extra : { fx::filter, fx::comb, fx::tape, -1 })
    {
        lauvrin::Rack rack;
        for (const int t : types)
            rack.slots[rack.numSlots++].type = t;
        use (rack);
        const int n = rack.numSlots;
        EXPECT_EQ (hood().addButton.getY(), 99 + 56 * n) << n;
        EXPECT_EQ (hood().addButton.isEnabled(), n < 6) << n;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (row (i).isVisible(), i < n) << n << " " << i;
        if (extra >= 0)
            types.push_back (extra);
    }
}

TEST_F (PanelTest, TheStatusLineTellsEffectsMirrorsTempoLoudnessLimiterAndSeed)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb, fx::filter }));
    processor->hostBpm.store (120.0);
    processor->loudnessDb.store (-2.46f);
    processor->limiterDb.store (0.0f);
    EXPECT_EQ (hood().statusText(),
               juce::String::fromUTF8 ("4 effects \xc2\xb7 8 mirrors \xc2\xb7 120 bpm \xc2\xb7 loudness \xe2\x88\x92"
                                       "2.5 dB \xc2\xb7 limiter 0.0 dB \xc2\xb7 seed 0000002A"));

    processor->hostBpm.store (126.5);
    EXPECT_TRUE (hood().statusText().contains (juce::String::fromUTF8 ("\xc2\xb7 126 bpm")));
    processor->hostBpm.store (127.5);
    EXPECT_TRUE (hood().statusText().contains (juce::String::fromUTF8 ("\xc2\xb7 128 bpm")));

    auto rack = rackOf ({ fx::drive, fx::delay, fx::reverb });
    rack.seed = -1;
    use (rack);
    EXPECT_TRUE (hood().statusText().endsWith ("seed FFFFFFFF"));
    EXPECT_TRUE (hood().statusText().startsWith (juce::String::fromUTF8 ("3 effects \xc2\xb7 6 mirrors")));
    use (rackOf ({ fx::drive, fx::delay, fx::reverb, fx::filter, fx::comb }));
    EXPECT_TRUE (hood().statusText().startsWith (juce::String::fromUTF8 ("5 effects \xc2\xb7 10 mirrors")));
    use (rackOf ({ fx::drive, fx::delay, fx::reverb, fx::filter, fx::comb, fx::tape }));
    EXPECT_TRUE (hood().statusText().startsWith (juce::String::fromUTF8 ("6 effects \xc2\xb7 12 mirrors")));

    const juce::String minus = juce::String::fromUTF8 ("\xe2\x88\x92");
    EXPECT_EQ (lauvrin::ui::signedDb (-0.04f), "0.0");
    EXPECT_EQ (lauvrin::ui::signedDb (-2.46f), minus + "2.5");
    EXPECT_EQ (lauvrin::ui::signedDb (1.0f), "+1.0");
    EXPECT_EQ (lauvrin::ui::signedDb (0.0f), "0.0");
}

TEST_F (PanelTest, TheHeatMeterPerModeAndTheAutomaticHeatHalvingEveryThreeSeconds)
{
    auto& h = hood();
    const auto bar = h.heatBarArea;
    const auto& t = editor->ui.look();
    struct Case
    {
        int mode;
        float heat;
    };
    for (const auto c : { Case { 1, 0.0f }, Case { 2, 0.5f }, Case { 3, 1.0f } })
    {
        processor->editSettings ([&c] (lauvrin::Settings& s) { s.heatMode = c.mode; });
        EXPECT_FLOAT_EQ (h.heatNow(), c.heat) << c.mode;
        const auto shot = cskl::test::snapshot (h);
        const int filled = static_cast<int> (80.0f * c.heat);
        if (filled > 4)
        {
            EXPECT_TRUE (uitest::pixelNear (shot, bar.getX() + filled - 3, bar.getCentreY(), t.accent)) << c.mode;
        }
        EXPECT_TRUE (uitest::pixelNear (shot, bar.getX() + std::min (filled + 3, 77), bar.getCentreY(),
                                        filled >= 77 ? t.accent : t.track))
            << c.mode;
    }

    // Automatic: two quick rolls give the second one heat; it halves every 3 s after it.
    processor->editSettings ([] (lauvrin::Settings& s) { s.heatMode = 0; });
    processor->roll();
    processor->roll();
    const auto in = processor->heatInputs();
    ASSERT_GT (in.rollHeat, 0.2f);
    EXPECT_FLOAT_EQ (h.heatAt (in.lastRollTime), in.rollHeat);
    EXPECT_FLOAT_EQ (h.heatAt (in.lastRollTime + 3.0), in.rollHeat / 2.0f);
    EXPECT_FLOAT_EQ (h.heatAt (in.lastRollTime + 6.0), in.rollHeat / 4.0f);
    EXPECT_FLOAT_EQ (h.heatAt (in.lastRollTime - 5.0), in.rollHeat) << "never above the roll's own heat";
}

TEST_F (PanelTest, TheGlideAndTailSlidersShowTheSettingsOnTheirLogScales)
{
    auto& h = hood();
    h.refresh();
    EXPECT_EQ (h.glideSlider.name, "GLIDE");
    EXPECT_EQ (h.glideSlider.valueText, "1.5 s");
    EXPECT_NEAR (h.glideSlider.value, 0.710f, 0.0005f);
    EXPECT_EQ (h.tailSlider.name, "TAIL");
    EXPECT_EQ (h.tailSlider.valueText, "4.0 s");
    EXPECT_NEAR (h.tailSlider.value, 0.801f, 0.0005f);
    EXPECT_FALSE (h.glideSlider.lockable);
    processor->editSettings ([] (lauvrin::Settings& s) { s.glide = 0.05f; s.tail = 0.25f; });
    h.refresh();
    EXPECT_EQ (h.glideSlider.valueText, "0.05 s");
    EXPECT_NEAR (h.glideSlider.value, 0.0f, 1.0e-6f);
    EXPECT_EQ (h.tailSlider.valueText, "0.25 s");
}

// Seconds read with two decimals below one second and one from there on, on both sides of the
// switch and of each range's ends; the bars sit at ln(glide / 0.05) / ln 120 and ln(tail / 0.1) / ln 100.
TEST_F (PanelTest, GlideAndTailSecondsSwitchToOneDecimalAtOneSecond)
{
    struct Row
    {
        float seconds;
        const char* text;
    };
    const Row glides[] = { { 0.05f, "0.05 s" }, { 0.5f, "0.50 s" }, { 0.99f, "0.99 s" }, { 0.999f, "1.00 s" },
                           { 1.0f, "1.0 s" },   { 1.04f, "1.0 s" }, { 1.06f, "1.1 s" },  { 6.0f, "6.0 s" } };
    const Row tails[] = { { 0.1f, "0.10 s" }, { 0.994f, "0.99 s" }, { 1.0f, "1.0 s" },   { 4.0f, "4.0 s" },
                          { 9.94f, "9.9 s" }, { 9.96f, "10.0 s" },  { 10.0f, "10.0 s" } };
    auto& h = hood();
    for (const auto& glide : glides)
    {
        processor->editSettings ([&] (lauvrin::Settings& s) { s.glide = glide.seconds; });
        h.refresh();
        EXPECT_EQ (h.glideSlider.valueText, glide.text) << glide.seconds;
        EXPECT_NEAR (h.glideSlider.value, std::log (glide.seconds / 0.05) / std::log (120.0), 1.0e-5) << glide.seconds;
    }
    for (const auto& tail : tails)
    {
        processor->editSettings ([&] (lauvrin::Settings& s) { s.tail = tail.seconds; });
        h.refresh();
        EXPECT_EQ (h.tailSlider.valueText, tail.text) << tail.seconds;
        EXPECT_NEAR (h.tailSlider.value, std::log (tail.seconds / 0.1) / std::log (100.0), 1.0e-5) << tail.seconds;
    }
}

TEST_F (PanelTest, UndoAndRedoAreOffAfterARestoreOnAnotherThread)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb }));
    row (0).toggleEffectLock();
    row (0).toggleEffectLock();
    processor->undo();
    hood().refresh();
    EXPECT_TRUE (hood().undoButton.isEnabled());
    EXPECT_TRUE (hood().redoButton.isEnabled());
    const auto state = saved (*processor);
    cskl::test::onAHostThread ([&] { load (*processor, state); });
    hood().refresh();
    EXPECT_FALSE (hood().undoButton.isEnabled());
    EXPECT_FALSE (hood().redoButton.isEnabled());
}

TEST_F (PanelTest, RowsHoldStillDuringADragAndShowTheRackAfterTheDrop)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb, fx::filter }));
    auto& grip = row (0);
    grip.mouseDown (uitest::mouseAt (grip, { 10.0f, 28.0f }));
    grip.mouseDrag (uitest::mouseAt (grip, { 10.0f, 28.0f + 40.0f }, {}, 1, { 10.0f, 28.0f }));
    const auto positions = [this]
    {
        std::vector<int> ys;
        for (int i = 0; i < 4; ++i)
            ys.push_back (row (i).getY());
        return ys;
    };
    const auto during = positions();
    EXPECT_EQ (during[0], 99 + 40);

    // The rack changes meanwhile: no row moves or is re-set.
    processor->editRack (LauvrinProcessor::Change::structure, true, [] (lauvrin::Rack& r) { r.slots[3].type = fx::comb; });
    hood().refresh();
    EXPECT_EQ (positions(), during);
    EXPECT_EQ (row (3).slot.type, fx::filter);

    // Dropped where it started: nothing changes in the rack, and the rows show it again.
    grip.mouseDrag (uitest::mouseAt (grip, { 10.0f, 28.0f }, {}, 1, { 10.0f, 28.0f }));
    grip.mouseUp (uitest::mouseAt (grip, { 10.0f, 28.0f }, {}, 1, { 10.0f, 28.0f }));
    EXPECT_EQ (positions(), (std::vector<int> { 99, 155, 211, 267 }));
    EXPECT_EQ (row (3).slot.type, fx::comb);
}

TEST_F (PanelTest, FlashedCaptionsLastTheirSecondAndAQuarterWhileTheRefreshRuns)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb }), "Warm");
    auto& h = hood();
    h.refresh();
    ASSERT_EQ (h.presetButton.label, "Warm");
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto waitUntil = [start] (double ms) { pumpUntil ([&] { return juce::Time::getMillisecondCounterHiRes() - start >= ms; }, 5000); };

    // A failed open stands on the preset button although the hood refreshes 30 times a second.
    h.openPresetFile (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("missing.lauvrin"));
    EXPECT_EQ (h.presetButton.label, "no Lauvrin preset");
    lauvrin::ui::HoodPanel::flashMessage (h.copyButton, "copied", "copy");
    waitUntil (500.0);
    lauvrin::ui::HoodPanel::flashMessage (h.copyButton, "second", "copy");
    EXPECT_EQ (h.copyButton.label, "second");
    // JUCE's timer thread counts a new timer's delay from its own last wake, which on a loaded
    // machine can be up to 300 ms before (while it waits for a slow message thread), so a restore
    // can come that early; and one pass of the message loop can overrun the wait, when a reading
    // taken once the restore was due says nothing about the flash.
    waitUntil (850.0);
    const auto presetLabel = h.presetButton.label;
    const auto copyLabel = h.copyButton.label;
    if (juce::Time::getMillisecondCounterHiRes() - start < 1200.0)
    {
        EXPECT_EQ (presetLabel, "no Lauvrin preset");
        EXPECT_EQ (copyLabel, "second");
    }
    // The first restore comes 1.2 s after the first flash and already puts "copy" back; the
    // preset button's restore puts back the preset's name. The timers due by 1.4 s are let run
    // first: a starved process can reach 1.4 s by the clock before they have had their turn.
    waitUntil (1400.0);
    ASSERT_TRUE (uitest::runTimersDueNow());
    EXPECT_EQ (h.presetButton.label, "Warm");
    EXPECT_EQ (h.copyButton.label, "copy");
    waitUntil (1800.0);
    EXPECT_EQ (h.copyButton.label, "copy");
}

TEST_F (PanelTest, PicturesPerLookWithTwoFactorySounds)
{
    for (const int preset : { 9, 5 }) // "Carnage Kit", "Ghost Ping-Pong"
    {
        ASSERT_TRUE (processor->applyFactoryPreset (preset));
        processor->editRack (LauvrinProcessor::Change::muteOrSolo, false, [] (lauvrin::Rack& r) { r.slots[1].mute = true; });
        processor->editRack (LauvrinProcessor::Change::lockOrVariant, true, [] (lauvrin::Rack& r)
                             { r.slots[2].locked = true; r.slots[0].lock[1] = true; });
        for (int look = 0; look < 3; ++look)
        {
            processor->look.store (look);
            hood().refresh();
            const auto shot = cskl::test::snapshot (*editor);
            EXPECT_GT (cskl::test::paintedFraction (shot), 0.1);
            const auto& t = (*editor->themes)[look];
            // The locked row's ground, the muted row's faded name and the caption line.
            EXPECT_TRUE (uitest::pixelNear (shot, 520 + 32 + 100, 99 + 2 * 56 + 3, t.lockedRow, 2)) << look;
            EXPECT_TRUE (uitest::pixelNear (shot, 520 + 32 + 100, 99 + 1 * 56 + 3, t.panel, 2)) << look;
            cskl::test::savePng (shot, "lauvrin-hood-" + juce::String (preset == 9 ? "carnage-kit" : "ghost-ping-pong")
                                           + "-look" + juce::String (look));
        }
    }
}
} // namespace
} // namespace lvrtest
