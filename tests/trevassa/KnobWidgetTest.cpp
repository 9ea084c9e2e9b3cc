// The knob: every way of turning it reaches the host as one change gesture.
#include "WidgetTestSupport.h"

#include "support/Snapshot.h"
#include "tapedeck/widgets/Knob.h"
#include "tapedeck/widgets/Palette.h"
#include "trevassa/TrevassaLookAndFeel.h"

#include <gtest/gtest.h>

using widgettest::mouseAt;

namespace
{
// Feeds hand-made mouse events straight to the slider inside a Knob and compares three records of
// the result: the parameter's normalised value, the gesture counts a HostView collected, and the
// painted image. The members depend on their order, since the knob is built on the host's state
// and the view on the host's parameter. The view and normalised() stay on l_delay whatever id the
// knob is given, which lets the unbound case prove that nothing leaked into that parameter. Counts
// in the view add up over a rig's life, so each test builds its own.
struct KnobRig
{
    KnobRig (const juce::String& id = "l_delay", const juce::String& caption = "Delay")
        : knob (host.state, id, caption, palette::accentL)
    {
        knob.setBounds (0, 0, 128, 170);
    }

    float normalised() { return host.parameter ("l_delay").getValue(); }
    // In the slider's own coordinates: its horizontal middle, at a fixed height of 60 instead of
    // the mid-height, which is 77 for the captioned 154-pixel slider.
    juce::Point<float> dialCentre() const { return knob.slider.getLocalBounds().toFloat().getCentre().withY (60.0f); }

    widgettest::ParameterHost host;
    Knob knob;
    widgettest::HostView view { host.parameter ("l_delay") };
};

void expectOneGesture (const widgettest::HostView& view)
{
    // The counts are totals since the view was made, so this holds just after a rig's first
    // gesture. An empty list of values fails too, as a gesture without a change is no edit.
    EXPECT_EQ (view.begins, 1);
    EXPECT_EQ (view.ends, 1);
    EXPECT_EQ (view.changesOutsideGesture, 0);
    EXPECT_FALSE (view.values.empty());
}

// Drags from the dial centre upwards in steps of the given pixels, holding the given keys.
void dragUp (juce::Slider& slider, juce::Point<float> from, int steps, float stepPixels, juce::ModifierKeys keys)
{
    slider.mouseDown (mouseAt (slider, from, keys.withFlags (juce::ModifierKeys::leftButtonModifier)));
    // Each position is measured from the starting point, not from the event before, so the last
    // drag lies exactly steps * stepPixels above it. The release repeats that position and adds no
    // movement.
    for (int i = 1; i <= steps; ++i)
        slider.mouseDrag (mouseAt (slider, from.translated (0.0f, -stepPixels * (float) i),
                                   keys.withFlags (juce::ModifierKeys::leftButtonModifier), 1, from));
    slider.mouseUp (mouseAt (slider, from.translated (0.0f, -stepPixels * (float) steps), keys, 1, from));
}
} // namespace

TEST (KnobWidget, ADragMovesThroughTheRangeIn220PixelsAsOneGesture)
{
    KnobRig rig;
    const float start = rig.normalised();
    // 11 steps of 5 pixels make 55 pixels, a quarter of the 220 that cover the full range.
    dragUp (rig.knob.slider, rig.dialCentre(), 11, 5.0f, {});

    expectOneGesture (rig.view);
    EXPECT_NEAR (rig.normalised(), start + 55.0f / 220.0f, 0.002f);
}

TEST (KnobWidget, HoldingCtrlGivesAFinerDragInOneGesture)
{
    KnobRig rig;
    const float start = rig.normalised();
    dragUp (rig.knob.slider, rig.dialCentre(), 11, 5.0f, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));

    expectOneGesture (rig.view);
    const float moved = rig.normalised() - start;
    // The upper bound below works out at 0.025; this lower one keeps a drag that does nothing from
    // passing.
    EXPECT_GT (moved, 0.0f);
    EXPECT_LT (moved, 0.1f * 55.0f / 220.0f); // under a tenth of the plain drag
}

TEST (KnobWidget, EachWheelStepIsItsOwnGesture)
{
    KnobRig rig;
    const float start = rig.normalised();
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.1f;

    rig.knob.slider.mouseWheelMove (mouseAt (rig.knob.slider, rig.dialCentre()), wheel);
    expectOneGesture (rig.view);
    EXPECT_NEAR (rig.normalised(), start + 0.015f, 0.002f);

    wheel.deltaY = -0.1f;
    rig.knob.slider.mouseWheelMove (mouseAt (rig.knob.slider, rig.dialCentre()), wheel);
    // The totals now include the first wheel step, so a second separate gesture makes them 2.
    EXPECT_EQ (rig.view.begins, 2);
    EXPECT_EQ (rig.view.ends, 2);
    EXPECT_NEAR (rig.normalised(), start, 0.002f);
}

TEST (KnobWidget, DoubleClickReturnsToTheDefaultInOneGesture)
{
    KnobRig rig;
    auto& parameter = rig.host.parameter ("l_delay");
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (75.0f));
    ASSERT_FLOAT_EQ (rig.host.realValue ("l_delay"), 75.0f);
    // The set-up change above went to the host outside a gesture and would spoil the checks below.
    // The begin and end counts need no reset, because setValueNotifyingHost opens no gesture.
    rig.view.values.clear();
    rig.view.changesOutsideGesture = 0;

    rig.knob.slider.mouseDoubleClick (mouseAt (rig.knob.slider, rig.dialCentre(), {}, 2));

    expectOneGesture (rig.view);
    EXPECT_NEAR (rig.host.realValue ("l_delay"), 18.0f, 0.01f);
}

TEST (KnobWidget, AnUnknownParameterLeavesTheKnobMovableButUnbound)
{
    KnobRig rig ("no_such_parameter");
    const double before = rig.knob.slider.getValue();
    dragUp (rig.knob.slider, rig.dialCentre(), 5, 5.0f, {});

    // The slider must still move by itself, while the view on l_delay records nothing.
    EXPECT_NE (rig.knob.slider.getValue(), before);
    EXPECT_EQ (rig.view.begins, 0);
    EXPECT_TRUE (rig.view.values.empty());
}

TEST (KnobWidget, TheCaptionTakesTheTopSixteenPixelsOnlyWhenThereIsOne)
{
    KnobRig captioned ("l_delay", "delay");
    EXPECT_EQ (captioned.knob.slider.getBounds(), juce::Rectangle<int> (0, 16, 128, 154));

    KnobRig bare ("l_delay", "");
    EXPECT_EQ (bare.knob.slider.getBounds(), juce::Rectangle<int> (0, 0, 128, 170));
}

TEST (KnobWidget, PaintsItsCaptionDialAndValue)
{
    TrevassaLookAndFeel look;
    for (const auto size : { juce::Point<int> { 128, 170 }, juce::Point<int> { 71, 104 }, juce::Point<int> { 105, 110 } })
    {
        KnobRig rig ("l_delay", "delay");
        rig.knob.setLookAndFeel (&look);
        rig.knob.setSize (size.x, size.y);
        const auto image = cskl::test::snapshot (rig.knob);
        cskl::test::savePng (image, "knob_" + juce::String (size.x) + "x" + juce::String (size.y));

        // Ink caption at the top, the dial's dark body in the middle.
        EXPECT_GT (widgettest::countNear (image, { 0, 0, size.x, 16 }, palette::ink, 30), 10);
        // Slider bounds are relative to the knob, like the image. At 128 x 170 the slider covers y
        // 16 to 170; without the 18 pixels at the bottom its centre is (64, 84), so the pixel
        // tested is (72, 92).
        const auto dialArea = rig.knob.slider.getBounds().withTrimmedBottom (18);
        EXPECT_TRUE (widgettest::pixelNear (image, dialArea.getCentreX() + 8, dialArea.getCentreY() + 8,
                                            juce::Colour (0xff15120f), 40));
        rig.knob.setLookAndFeel (nullptr);
    }
}
