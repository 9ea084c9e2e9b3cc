// The Dravenne window: its sizes from the stored scale, the fixed layout, the meters' ballistics
// per timer tick, the modified mark, and headless pictures at two sizes.
#include "common/UserFolders.h"
#include "dravenne/FactoryPresets.h"
#include "dravenne/Palette.h"
#include "dravenne/PluginEditor.h"
#include "support/Snapshot.h"
#include "support/TempHome.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace
{
using EditorTest = cskl::test::TempHomeTest;

// Stores the size as raw text, so a test can also plant what no menu entry would give, such as
// "nan" or "junk". Call it before building the editor, which is expected to have the stored size
// as soon as it is constructed.
void storeWindowSize (const juce::String& text)
{
    auto settings = cskl::openSettings (DravenneEditor::settingsOptions());
    settings->setValue ("windowSize", text);
}

// Takes the value in the parameter's own units and maps it to the 0 to 1 range that
// setValueNotifyingHost expects. The id must exist, because the pointer is used without a check.
void set (DravenneProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.getParameterTree().getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}
} // namespace

TEST_F (EditorTest, OpensAtTheStoredWindowSize)
{
    // Each pair is 760 x 438 times the stored scale, held between 0.75 and 2: "0.5" gives a width
    // of 570 and "3" gives 1520. Halves round to even, so 438 * 1.25 = 547.5 becomes 548 while 438
    // * 0.75 = 328.5 becomes 328. The word "junk" ends at the lower limit, but "nan" and "inf"
    // fall back to full size. The row with no file must stay first, because a stored size remains
    // for the rest of the test.
    const struct
    {
        const char* stored;
        int width, height;
    } cases[] = { { nullptr, 760, 438 }, { "1.25", 950, 548 }, { "0.5", 570, 328 }, { "3", 1520, 876 },
                  { "nan", 760, 438 },   { "inf", 760, 438 },  { "junk", 570, 328 }, { "1.5", 1140, 657 } };
    for (const auto& c : cases)
    {
        if (c.stored != nullptr)
            storeWindowSize (c.stored);
        DravenneProcessor processor;
        DravenneEditor editor (processor);
        EXPECT_EQ (editor.getWidth(), c.width) << (c.stored ? c.stored : "no file");
        EXPECT_EQ (editor.getHeight(), c.height) << (c.stored ? c.stored : "no file");
        // The surface keeps its unscaled bounds at every window size; only its transform carries
        // the scale, so child positions never depend on the window.
        EXPECT_EQ (editor.surface.getBounds(), juce::Rectangle<int> (0, 0, 760, 438));
    }
}

TEST_F (EditorTest, AWindowSizeFromTheHelpMenuIsKeptForTheNextWindow)
{
    DravenneProcessor processor;
    {
        DravenneEditor editor (processor);
        // The menu ids for sizes are 1000 plus the percentage, so 1150 asks for 150 %: 760 * 1.5 =
        // 1140 and 438 * 1.5 = 657.
        editor.handleHelpResult (1150);
        EXPECT_EQ (editor.getWidth(), 1140);
        EXPECT_EQ (editor.getHeight(), 657);
        editor.handleHelpResult (0);
        EXPECT_EQ (editor.getWidth(), 1140) << "a dismissed menu changes nothing";
    }
    // Read back through newly opened settings after the first window is gone, so the value must
    // have left the editor and not merely live in it.
    EXPECT_DOUBLE_EQ (cskl::openSettings (DravenneEditor::settingsOptions())->getDoubleValue ("windowSize"), 1.5);
    DravenneEditor again (processor);
    EXPECT_EQ (again.getWidth(), 1140);
    EXPECT_EQ (again.getHeight(), 657);
    for (const auto& [id, size] : { std::pair { 1075, juce::Point<int> (570, 328) }, { 1100, { 760, 438 } },
                                    { 1125, { 950, 548 } }, { 1200, { 1520, 876 } } })
    {
        again.handleHelpResult (id);
        // With the window's origin at 0, 0 the bottom right corner equals width and height, which
        // lets one comparison cover both.
        EXPECT_EQ (again.getBounds().getBottomRight(), size) << id;
    }
}

TEST_F (EditorTest, LayoutBoundsAtEveryScale)
{
    DravenneProcessor processor;
    DravenneEditor editor (processor);
    // The upper row holds three knobs from x = 75 and the lower row four from x = 18, both at a
    // pitch of 114. As each box is 140 wide, neighbours overlap by 26 px.
    const juce::Rectangle<int> knobs[] = { { 75, 122, 140, 136 }, { 189, 122, 140, 136 }, { 303, 122, 140, 136 },
                                           { 18, 272, 140, 136 }, { 132, 272, 140, 136 }, { 246, 272, 140, 136 },
                                           { 360, 272, 140, 136 } };
    // The same editor is rescaled in place. All bounds below are in the surface's own coordinates
    // and must be identical in both passes; only the transform at the end differs.
    for (const float scale : { 1.0f, 2.0f })
    {
        editor.setWindowScale (scale);
        // Stops the test here on a wrong count, since the loop below indexes seven knobs.
        ASSERT_EQ (editor.knobs.size(), 7);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (editor.knobs[i]->getBounds(), knobs[i]) << i;
        EXPECT_EQ (editor.outputKnob->getBounds(), juce::Rectangle<int> (562, 306, 140, 112));
        EXPECT_EQ (editor.vuMeter.getBounds(), juce::Rectangle<int> (536, 130, 192, 100));
        EXPECT_EQ (editor.grMeter.getBounds(), juce::Rectangle<int> (536, 240, 192, 56));
        EXPECT_EQ (editor.previousButton.getBounds(), juce::Rectangle<int> (382, 16, 32, 32));
        EXPECT_EQ (editor.presetNameButton.getBounds(), juce::Rectangle<int> (422, 16, 200, 32));
        EXPECT_EQ (editor.nextButton.getBounds(), juce::Rectangle<int> (630, 16, 32, 32));
        EXPECT_EQ (editor.saveButton.getBounds(), juce::Rectangle<int> (670, 16, 32, 32));
        EXPECT_EQ (editor.helpButton.getBounds(), juce::Rectangle<int> (710, 16, 32, 32));
        EXPECT_EQ (editor.dialog.getBounds(), juce::Rectangle<int> (0, 0, 760, 438));
        EXPECT_EQ (editor.surface.getTransform(), juce::AffineTransform::scale (scale));
    }
}

TEST_F (EditorTest, MeterBallisticsPerTick)
{
    DravenneProcessor processor;
    DravenneEditor editor (processor);

    processor.gainReductionDb.store (-12.0f);
    // The level is a mean square, so decibels are 10 * log10 of it: 10^-1.8 is -18 dB, which the
    // meter shows as 0.
    processor.meterLevel.store (std::pow (10.0f, -1.8f));
    // Ticks are driven by hand and no messages are pumped, so the editor's real timer adds none
    // and the number of steps is exact.
    editor.timerCallback();
    EXPECT_NEAR (editor.grMeter.value, 7.2f, 1e-4f) << "0.6 of the step on the way up";
    // The needle starts at -30 and covers 0.32 of the distance to 0 in one tick: -30 + 9.6 =
    // -20.4.
    EXPECT_NEAR (editor.vuMeter.value, -30.0f + 30.0f * 0.32f, 1e-3f);
    for (int i = 0; i < 60; ++i)
        editor.timerCallback();
    EXPECT_NEAR (editor.grMeter.value, 12.0f, 0.02f);
    EXPECT_NEAR (editor.vuMeter.value, 0.0f, 0.02f) << "-18 dBFS RMS sits on the 0 mark";

    processor.gainReductionDb.store (0.0f);
    // Compares the smoothed value itself, not the meter's, because the meter's is limited to 20
    // afterwards. From about 12 one falling tick leads to about 9.36.
    const float before = editor.grSmoothed;
    editor.timerCallback();
    EXPECT_NEAR (editor.grSmoothed, before * 0.78f, 1e-4f) << "0.22 of the distance on the way down";

    processor.gainReductionDb.store (-30.0f);
    processor.meterLevel.store (0.0f);
    for (int i = 0; i < 60; ++i)
        editor.timerCallback();
    EXPECT_FLOAT_EQ (editor.grMeter.value, 20.0f) << "limited to the scale";
    EXPECT_NEAR (editor.vuMeter.value, -60.0f, 0.02f) << "silence reads -60";
}

TEST_F (EditorTest, TheModifiedMarkFollowsTheSoundNotTheOutput)
{
    DravenneProcessor processor;
    processor.setCurrentProgram (1);
    DravenneEditor editor (processor);
    // The mark is only required to be right after four ticks, not after each one, so every change
    // below is followed by this many.
    const auto tick4 = [&editor]
    {
        for (int i = 0; i < 4; ++i)
            editor.timerCallback();
    };
    EXPECT_FALSE (editor.presetNameButton.modified);
    EXPECT_EQ (editor.presetNameButton.name, processor.getPresetName());
    EXPECT_EQ (editor.presetNameButton.category, juce::String (dvnpresets::factory()[1].category));

    const float output = processor.getParameterTree().getRawParameterValue ("output")->load();
    set (processor, "output", output + 3.0f);
    tick4();
    EXPECT_FALSE (editor.presetNameButton.modified) << "the output level is not part of the sound";

    const float mix = processor.getParameterTree().getRawParameterValue ("space_mix")->load();
    // Steps by 1 towards the middle, so the new value stays inside the range whichever end the mix
    // was at.
    set (processor, "space_mix", mix > 50.0f ? mix - 1.0f : mix + 1.0f);
    editor.timerCallback();
    tick4();
    EXPECT_TRUE (editor.presetNameButton.modified);
    // Putting the old value back clears the mark, so it must come from comparing sounds and not
    // from a flag set on the first touch.
    set (processor, "space_mix", mix);
    tick4();
    EXPECT_FALSE (editor.presetNameButton.modified);
}

TEST_F (EditorTest, StepButtonsMoveThroughThePresets)
{
    DravenneProcessor processor;
    processor.setCurrentProgram (3);
    DravenneEditor editor (processor);
    // Calls the handlers directly, without mouse events. The index goes 3 to 4 here, then twice
    // back to 2.
    editor.nextButton.onClick();
    EXPECT_EQ (processor.getCurrentPresetIndex(), 4);
    EXPECT_EQ (editor.presetNameButton.name, processor.getPresetName());
    editor.previousButton.onClick();
    editor.previousButton.onClick();
    EXPECT_EQ (processor.getCurrentPresetIndex(), 2);
}

TEST_F (EditorTest, HeadlessPicturesAtTwoSizes)
{
    DravenneProcessor processor;
    processor.setCurrentProgram (5);
    DravenneEditor editor (processor);
    processor.meterLevel.store (std::pow (10.0f, -2.0f));
    processor.gainReductionDb.store (-6.0f);
    // Forty ticks let both meters settle, so the pictures do not show them halfway through their
    // movement.
    for (int i = 0; i < 40; ++i)
        editor.timerCallback();

    for (const auto& [id, name] : { std::pair { 1100, "dravenne-window-100" }, { 1075, "dravenne-window-75" } })
    {
        editor.handleHelpResult (id);
        const auto image = cskl::test::snapshot (editor);
        EXPECT_EQ (image.getWidth(), editor.getWidth());
        cskl::test::savePng (image, name);
        const float s = editor.scale;
        // The header band, the rust POLISH header and the brass OUT header at their scaled places.
        EXPECT_TRUE (uitest::pixelNear (image, juce::roundToInt (700 * s), juce::roundToInt (58 * s), dvn::palette::header, 6));
        EXPECT_TRUE (uitest::pixelNear (image, juce::roundToInt (300 * s), juce::roundToInt (84 * s), dvn::palette::rust, 6));
        EXPECT_TRUE (uitest::pixelNear (image, juce::roundToInt (700 * s), juce::roundToInt (84 * s), dvn::palette::brass, 6));
        // A bare spot of the panel at the left. At 75 % the point 40, 200 is looked up at 30, 150.
        EXPECT_TRUE (uitest::pixelNear (image, juce::roundToInt (40 * s), juce::roundToInt (200 * s), dvn::palette::panel, 6));
    }
}

TEST_F (EditorTest, TheHelpMenuTicksTheCurrentWindowSizeOnly)
{
    storeWindowSize ("1.25");
    DravenneProcessor processor;
    DravenneEditor editor (processor);
    const auto menu = editor.createHelpMenu();

    juce::StringArray top, ticked, sizes;
    // The iterator stays on the top level, so the submenu is walked by a second one. Joining text
    // and id with "#" lets one list comparison check wording, ids and order together.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        top.add (it.getItem().text + "#" + juce::String (it.getItem().itemID));
        if (auto* sub = it.getItem().subMenu.get())
            for (juce::PopupMenu::MenuItemIterator s (*sub); s.next();)
            {
                sizes.add (s.getItem().text + "#" + juce::String (s.getItem().itemID));
                if (s.getItem().isTicked)
                    ticked.add (s.getItem().text);
            }
    }
    // The submenu's heading has id 0, the same number a dismissed menu returns, so it can never
    // stand for a choice.
    EXPECT_EQ (top, juce::StringArray ("Window Size#0", "Manual#1"));
    EXPECT_EQ (sizes, juce::StringArray ("75 %#1075", "100 %#1100", "125 %#1125", "150 %#1150", "200 %#1200"));
    EXPECT_EQ (ticked, juce::StringArray ("125 %"));
}
