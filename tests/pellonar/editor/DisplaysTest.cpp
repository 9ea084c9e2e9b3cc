/*
 * Feeds levels into the engine's readout, or renders a real tone, and checks what the meters, heat
 * dial, info line and lens make of them. The tests call timerCallback() or update() by hand, so
 * one call is one tick and no real time passes. A LevelMeter draws from a Meter, so the Meter has
 * to tick first. For the dial, info line and lens, update() reports whether a repaint is due. The
 * lens also takes the mouse and holds the "kick" parameter up while pressed, watched by a listener
 * that counts gestures.
 */
#include "pellonar/editor/HeatMeter.h"
#include "pellonar/editor/InfoLine.h"
#include "pellonar/editor/Lens.h"
#include "pellonar/editor/LevelMeter.h"
#include "pellonar/processor/ProcessorForTests.h"
#include "support/ProcessorRenderer.h"
#include "support/Signals.h"
#include "support/Snapshot.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace
{
using namespace pln::theme;
using uitest::mouseAt;

// Built from its code point, so the test does not depend on the encoding of the source file.
const juce::String kEnDash = juce::String::charToString ((juce::juce_wchar) 0x2013);

struct Displays : ::testing::Test
{
    std::unique_ptr<PellonarProcessor> processor = plntest::makeProcessor();
    juce::SharedResourcePointer<Riso> theme;

    auto& readout() { return processor->engine.readout; }
    // Slots 0 and 1 are the input pair, 2 and 3 the output pair; a Meter is given the first slot
    // of its pair, 0 or 2. Values are linear, with 1.0 as full scale.
    void peaks (float input, float output)
    {
        readout().peaks[0].store (input);
        readout().peaks[1].store (input);
        readout().peaks[2].store (output);
        readout().peaks[3].store (output);
    }
};

TEST_F (Displays, RealAudioReachesTheMeters)
{
    cskl::test::ProcessorRenderer renderer (*processor, 48000.0, 512);
    // 4800 samples are a tenth of a second and 100 full cycles, so the peak is reached; an
    // amplitude of 0.5 is 20 log10 (0.5) = -6.02 dB.
    const auto tone = cskl::test::sine (4800, 1000.0, 48000.0, 0.5f);
    renderer.render ({ tone, tone }, cskl::test::BlockPlan::fixed (512));
    pln::ui::Meter input (*processor, 0);
    input.timerCallback();
    EXPECT_NEAR (input.level (0), -6.02f, 0.1f);
    EXPECT_NEAR (input.level (1), -6.02f, 0.1f);
    // Each peak is taken once: without new audio the level starts falling.
    input.timerCallback();
    EXPECT_NEAR (input.level (0), -6.02f - 0.8f, 0.1f);
}

TEST_F (Displays, SilenceSettlesAtMinusSixtyWithADash)
{
    pln::ui::Meter output (*processor, 2);
    pln::ui::LevelMeter meter (*theme, output, "OUT");
    meter.setSize (60, 168);
    // Far more ticks than needed: at 0.8 dB a tick the level could fall 160 dB, so both it and the
    // held value must be resting on the -60 floor.
    for (int i = 0; i < 200; ++i)
    {
        output.timerCallback();
        meter.timerCallback();
    }
    EXPECT_FLOAT_EQ (output.level (0), -60.0f);
    EXPECT_FLOAT_EQ (meter.held (0), -60.0f);
    EXPECT_EQ (meter.readout(), kEnDash);
    const auto image = cskl::test::snapshot (meter);
    // The bars show only their track.
    EXPECT_EQ (uitest::countNear (image, { 8, 44, 8, 102 }, desk::bone, 10), 0);
    cskl::test::savePng (image, "pellonar-meter-silence");
}

TEST_F (Displays, FullScaleReadsZeroInHotAndTwiceFullScaleHoldsSix)
{
    pln::ui::Meter output (*processor, 2);
    pln::ui::LevelMeter meter (*theme, output, "OUT");
    meter.setSize (60, 168);
    // Linear 1.0 is exactly 0 dB, which already colours the bar's top as hot.
    peaks (0.0f, 1.0f);
    output.timerCallback();
    meter.timerCallback();
    EXPECT_FLOAT_EQ (output.level (0), 0.0f);
    EXPECT_EQ (meter.readout(), "0.0");
    const auto image = cskl::test::snapshot (meter);
    EXPECT_TRUE (uitest::pixelNear (image, 12, 46, desk::hot, 10)); // the bar full to its top
    cskl::test::savePng (image, "pellonar-meter-full-scale");

    // Twice full scale is +6.02 dB, and the meter stops at its top of 6.
    peaks (0.0f, 2.0f);
    output.timerCallback();
    meter.timerCallback();
    EXPECT_FLOAT_EQ (output.level (0), 6.0f);
    EXPECT_EQ (meter.readout(), "6.0");
}

TEST_F (Displays, LevelsFallEightTenthsAndHoldsWaitASecond)
{
    pln::ui::Meter output (*processor, 2);
    pln::ui::LevelMeter meter (*theme, output, "OUT");
    peaks (0.0f, 0.5f); // -6.02 dB
    output.timerCallback();
    meter.timerCallback();
    const float top = output.level (0);
    // These 30 ticks are the second the held value waits. By the end the level has dropped 24 dB,
    // to about -30, with the hold still at -6.02.
    for (int tick = 1; tick <= 30; ++tick)
    {
        output.timerCallback();
        meter.timerCallback();
        EXPECT_NEAR (output.level (0), top - 0.8f * (float) tick, 1e-4f);
        EXPECT_FLOAT_EQ (meter.held (0), top) << tick;
    }
    // On tick 31 the hold starts falling, by two thirds of a decibel, slower than the level's 0.8.
    output.timerCallback();
    meter.timerCallback();
    EXPECT_NEAR (meter.held (0), top - 0.6666667f, 1e-4f);
    // The held level never falls below the meter's own.
    for (int tick = 0; tick < 100; ++tick)
    {
        output.timerCallback();
        meter.timerCallback();
        EXPECT_GE (meter.held (0), output.level (0));
    }
}

TEST_F (Displays, HeatTurnsRedAtSevenTenthsAndSmallHeatReadsZero)
{
    pln::ui::HeatMeter dial (*theme, *processor);
    dial.setSize (172, 88);
    // Rounds to 0.00 in the text, yet the needle must still leave its rest.
    readout().heat.store (0.003f);
    dial.update();
    EXPECT_EQ (dial.valueText(), "0.00");
    EXPECT_GT (dial.needle, 0.0f);

    readout().heat.store (0.7f);
    EXPECT_TRUE (dial.update());
    const auto image = cskl::test::snapshot (dial);
    // The patch holds the value text, which is red from exactly 0.7.
    EXPECT_GT (uitest::countNear (image, { 106, 58, 50, 16 }, desk::red, 30), 5);
    cskl::test::savePng (image, "pellonar-heat-dial");
}

TEST_F (Displays, TheDialRepaintsOnlyPastItsThresholds)
{
    pln::ui::HeatMeter dial (*theme, *processor);
    readout().heat.store (0.5f);
    // The needle approaches its target over several updates, so it is left to settle before the
    // quiet ticks are checked.
    for (int i = 0; i < 60; ++i)
        dial.update();
    EXPECT_FALSE (dial.update());
    readout().heat.store (0.5004f); // same hundredths, needle within 0.0015
    EXPECT_FALSE (dial.update());
    // The text changes from 0.50 to 0.51, reason enough for a repaint.
    readout().heat.store (0.51f);
    EXPECT_TRUE (dial.update());
}

TEST_F (Displays, TheInfoLineShowsTheSquashOnlyWhileItIsHeard)
{
    pln::ui::InfoLine line (*theme, *processor);
    line.setSize (722, 28);
    // The readout is a fraction of 18 dB, so 3.5 / 18 is shown as 3.5 dB.
    readout().squashReduction.store (3.5f / 18.0f);
    // Solo holds a module number: 1 is the squash, so it is heard. With 3, another module is
    // soloed and the squash is silent; with -1 nothing is soloed and the squash's own switch
    // decides.
    processor->solo.store (1);
    EXPECT_TRUE (line.update());
    EXPECT_EQ (line.squashText(), kMinus + "3.5 dB");
    EXPECT_FALSE (line.update()); // nothing changed
    // Only 0.02 dB away from the value shown.
    readout().squashReduction.store (3.52f / 18.0f);
    EXPECT_FALSE (line.update()); // within 0.04 dB

    processor->solo.store (3);
    line.update();
    EXPECT_EQ (line.squashText(), "off");

    processor->solo.store (-1);
    line.update();
    EXPECT_EQ (line.squashText(), kMinus + "3.5 dB"); // squash is on by default
    plntest::setPlain (*processor, "squashOn", 0.0f);
    line.update();
    EXPECT_EQ (line.squashText(), "off");
    line.text = "Morph A > B";
    line.lit = true;
    cskl::test::savePng (cskl::test::snapshot (line), "pellonar-info-line");
}

TEST_F (Displays, ALeftPressHoldsTheShakeInOneGesture)
{
    pln::ui::Lens lens (*theme, *processor);
    lens.setSize (94, 98);
    uitest::HostView host (*processor->tree.getParameter ("kick"));
    lens.mouseDown (mouseAt (lens, { 47, 45 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FLOAT_EQ (processor->tree.getParameter ("kick")->getValue(), 1.0f);
    // While the button is down the gesture stays open, and only the release ends it.
    EXPECT_EQ (host.ends, 0);
    cskl::test::savePng (cskl::test::snapshot (lens), "pellonar-lens-pressed");
    lens.mouseUp (mouseAt (lens, { 300, 300 })); // released far off the lens
    EXPECT_FLOAT_EQ (processor->tree.getParameter ("kick")->getValue(), 0.0f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_EQ (host.changesOutsideGesture, 0);
}

TEST_F (Displays, ARightClickOnTheLensAsksForTheMenuAndLeavesTheShake)
{
    pln::ui::Lens lens (*theme, *processor);
    lens.setSize (94, 98);
    int popups = 0;
    lens.onPopup = [&] { ++popups; };
    lens.mouseDown (mouseAt (lens, { 47, 45 }, juce::ModifierKeys::rightButtonModifier));
    lens.mouseUp (mouseAt (lens, { 47, 45 }));
    // The press and release together ask for the menu once.
    EXPECT_EQ (popups, 1);
    EXPECT_FALSE (lens.isPressed());
    EXPECT_FLOAT_EQ (processor->tree.getParameter ("kick")->getValue(), 0.0f);
}

TEST_F (Displays, TheLensCornersAreNotTheLens)
{
    pln::ui::Lens lens (*theme, *processor);
    lens.setSize (94, 98);
    EXPECT_TRUE (lens.hitTest (47, 45));
    // (2, 2) and (92, 96) are inside the 94 x 98 bounds but outside the lens shape, so a click
    // there must not shake.
    EXPECT_FALSE (lens.hitTest (2, 2));
    EXPECT_FALSE (lens.hitTest (92, 96));
}

TEST_F (Displays, ALensClosedWhilePressedLetsTheShakeGo)
{
    // Declared outside the scope, so it is still listening when the lens is destroyed without a
    // mouseUp.
    uitest::HostView host (*processor->tree.getParameter ("kick"));
    {
        pln::ui::Lens lens (*theme, *processor);
        lens.setSize (94, 98);
        lens.mouseDown (mouseAt (lens, { 47, 45 }, juce::ModifierKeys::leftButtonModifier));
    }
    EXPECT_FLOAT_EQ (processor->tree.getParameter ("kick")->getValue(), 0.0f);
    EXPECT_EQ (host.ends, 1);
}

TEST_F (Displays, TheLensRepaintsOnlyPastItsThresholds)
{
    pln::ui::Lens lens (*theme, *processor);
    EXPECT_TRUE (lens.update()); // the first tick always paints
    EXPECT_FALSE (lens.update());
    readout().kickLevel.store (0.003f);
    EXPECT_TRUE (lens.update()); // from zero to not zero
    // 0.003 more than at the last repaint is too little; the next value, 0.012, is 0.009 more and
    // is enough.
    readout().kickLevel.store (0.006f);
    EXPECT_FALSE (lens.update());
    readout().kickLevel.store (0.012f);
    EXPECT_TRUE (lens.update());
}
} // namespace
