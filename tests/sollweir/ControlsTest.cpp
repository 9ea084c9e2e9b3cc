// The knob, the help button and the preset strip, painted headless and driven with mouse events.
#include "SollweirRig.h"

#include "sollweir/Controls.h"
#include "support/Snapshot.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

using sollweir_test::Rig;

namespace
{
// Builds an event with no button held, whose press position equals its current position, so it
// carries no drag distance. It suits moves, exits and releases; a drag needs an event of its own.
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position)
{
    // Shared by all calls and advanced by one millisecond each time, so no two events carry the
    // same time, however fast the test runs.
    static juce::int64 clock = juce::Time::currentTimeMillis();
    const juce::Time now (++clock);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             position, now, 1, false);
}

// Paints only the dial, with the activity passed in directly, so hover and press looks can be
// drawn without a mouse or an animation. The image starts out transparent, which lets countNear
// tell painted pixels from untouched ones.
juce::Image dialImage (slw::ui::Knob& knob, float activity, const juce::String& name)
{
    juce::Image image (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
    {
        // The Graphics ends with this block, so drawing is finished before the image is saved and
        // read.
        juce::Graphics g (image);
        knob.paintDial (g, activity);
    }
    cskl::test::savePng (image, name);
    return image;
}

// Turns a dial angle into a pixel, with 0 degrees at the top and positive angles clockwise. The
// centre (60, 42) holds for a knob of 120 by 116. Radius 15 at 135 degrees gives 60 + 10.6 and 42
// + 10.6, so pixel (71, 53); at -135 degrees it is (49, 53).
juce::Point<int> onDial (float radius, float degrees)
{
    const float a = juce::degreesToRadians (degrees);
    return { juce::roundToInt (60.0f + radius * std::sin (a)), juce::roundToInt (42.0f - radius * std::cos (a)) };
}

// Counts pixels whose red, green and blue each differ from the colour by less than the tolerance.
// Pixels with an alpha of 40 or less are left out, so the transparent background never counts.
int countNear (const juce::Image& image, juce::Colour colour, int tolerance = 40)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The conditional binds more loosely than &&, so the whole chain of tests adds 1 or 0.
            n += p.getAlpha() > 40 && std::abs (p.getRed() - colour.getRed()) < tolerance && std::abs (p.getGreen() - colour.getGreen()) < tolerance
                         && std::abs (p.getBlue() - colour.getBlue()) < tolerance ? 1 : 0;
        }
    return n;
}

// Each test gets a fresh rig and theme. Controls made inside a test body are destroyed before
// these members, so they never outlive the state and colours they were built with.
class SollweirControls : public cskl::test::TempHomeTest
{
protected:
    Rig rig;
    slw::theme::Riso theme;
};

TEST_F (SollweirControls, TheKnobPointsFromMinus135ToPlus135DegreesAndGrowsItsHaloUnderTheHand)
{
    slw::ui::Knob knob (theme, rig.processor->state, "mix", "Mix", theme.blue);
    // onDial's fixed centre depends on this size.
    knob.setBounds (0, 0, 120, 116);

    rig.set ("mix", 0.0f);
    const auto atZero = dialImage (knob, 0.0f, "sollweir-knob-0");
    // A dark pixel means the pointer covers the spot, a bright one means it does not. Both ends
    // are sampled, so a pointer stuck at one end would fail.
    EXPECT_LT (atZero.getPixelAt (onDial (15.0f, -135.0f).x, onDial (15.0f, -135.0f).y).getBrightness(), 0.4f) << "pointer at -135";
    EXPECT_GT (atZero.getPixelAt (onDial (15.0f, 135.0f).x, onDial (15.0f, 135.0f).y).getBrightness(), 0.8f);
    // The baseline at value 0 and no activity, against which the arc is measured.
    const int faintHalo = countNear (atZero, theme.blue, 30);

    rig.set ("mix", 1.0f);
    const auto atOne = dialImage (knob, 0.0f, "sollweir-knob-1");
    EXPECT_LT (atOne.getPixelAt (onDial (15.0f, 135.0f).x, onDial (15.0f, 135.0f).y).getBrightness(), 0.4f) << "pointer at +135";
    const int arcAndHalo = countNear (atOne, theme.blue, 30);
    EXPECT_GT (arcAndHalo, faintHalo + 300) << "the value arc and a stronger halo at 1";

    const auto hover = dialImage (knob, 0.45f, "sollweir-knob-hover");
    const auto pressed = dialImage (knob, 1.0f, "sollweir-knob-pressed");
    // Value and angle stay the same from here on, so extra blue can only come from the activity.
    EXPECT_GT (countNear (hover, theme.blue, 30), arcAndHalo);
    EXPECT_GT (countNear (pressed, theme.blue, 30), countNear (hover, theme.blue, 30));

    // Held, the pointer takes the knob's colour darkened.
    const auto pointer = pressed.getPixelAt (onDial (15.0f, 135.0f).x, onDial (15.0f, 135.0f).y);
    // A neutral dark ink would have nearly equal channels; blue well above red shows the tint.
    EXPECT_GT (pointer.getBlue(), pointer.getRed() + 40);
}

TEST_F (SollweirControls, TheKnobIsBoundToItsParameterAndReturnsToItsDefault)
{
    slw::ui::Knob knob (theme, rig.processor->state, "damp", "Damp", theme.blue);
    EXPECT_FALSE (knob.getWantsKeyboardFocus());
    EXPECT_EQ (knob.getTitle(), "Damp");
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    // Compared exactly, so the expected value must be the float widened to double; the double
    // literal 0.18 is a slightly different number.
    EXPECT_EQ (knob.getDoubleClickReturnValue(), (double) 0.18f);

    // The synchronous notification makes the parameter change before the next line reads it.
    knob.setValue (0.7, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.value ("damp"), 0.7f);
    rig.set ("damp", 0.3f);
    EXPECT_NEAR (knob.getValue(), 0.3, 1.0e-6);

    // No parameter has this id. The knob must still be built, moved and painted, and it has no
    // default for a double click to return to.
    slw::ui::Knob orphan (theme, rig.processor->state, "nothing", "Nothing", theme.ink);
    orphan.setBounds (0, 0, 120, 116);
    orphan.setValue (orphan.getMaximum());
    dialImage (orphan, 0.0f, "sollweir-knob-orphan"); // still drawn
    EXPECT_FALSE (orphan.isDoubleClickReturnEnabled());
}

TEST_F (SollweirControls, ADragOf220PixelsCoversTheKnobsWholeRange)
{
    slw::ui::Knob knob (theme, rig.processor->state, "depth", "Depth", theme.blue);
    knob.setBounds (0, 0, 120, 116);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);

    // A pressed left button, the way a hand drags the knob.
    auto drag = [&knob] (juce::Point<float> position, bool down)
    {
        // The lambda keeps its own clock. Its events hold the left button down and keep the press
        // position at the dial's centre, so the distance dragged can be read from them.
        static juce::int64 clock = juce::Time::currentTimeMillis();
        const juce::Time now (++clock);
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), position,
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                                  juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                  juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &knob, &knob, now,
                                  { 60.0f, 42.0f }, now, 1, false);
        if (down)
            knob.mouseDown (e);
        else
            knob.mouseDrag (e);
    };

    struct Step
    {
        // Offsets in pixels from the press point, and the value expected after a drag from 0.
        // Screen y grows downwards, so a negative dy is a move up.
        float dx, dy, proportion;
    };
    // Right and up both turn it up; the distances add.
    const Step steps[] = { { 55.0f, 0.0f, 0.25f }, { 110.0f, 0.0f, 0.5f }, { 0.0f, -165.0f, 0.75f },
                           { 110.0f, -110.0f, 1.0f }, { 219.0f, 0.0f, 219.0f / 220.0f } };
    for (const auto& step : steps)
    {
        rig.set ("depth", 0.0f);
        // The drag adds to the value it starts from, so a knob that had not followed the reset
        // would spoil the proportion.
        ASSERT_EQ (knob.getValue(), 0.0);
        drag ({ 60.0f, 42.0f }, true);
        drag ({ 60.0f + step.dx, 42.0f + step.dy }, false);
        // Ends the gesture, so the next step's press starts a new one.
        knob.mouseUp (mouseAt (knob, { 60.0f + step.dx, 42.0f + step.dy }));
        EXPECT_NEAR (knob.getValue(), step.proportion, 1.0e-4) << step.dx << ", " << step.dy;
    }
}

TEST_F (SollweirControls, ThePresetStripStepsFromItsEndsAndOpensTheMenuFromItsMiddle)
{
    auto& presets = rig.processor->presets;
    slw::ui::PresetStrip strip (theme, presets, rig.processor->state.state);
    strip.setBounds (0, 0, 260, 26);
    int menus = 0;

    struct Case
    {
        float x, y;
        int zone;
        juce::String nameAfter;
        int menusAfter;
    };
    // The rows run in order on one strip, and each starts from the preset the row before left. At
    // a width of 260 the zones change between x = 31 and 32 and between 228 and 229. The menu
    // count is a running total.
    const Case cases[] = {
        { 10.0f, 13.0f, 0, "Hiss and Breath", 0 }, // previous from "Tape Stop" wraps to the last
        { 31.0f, 13.0f, 0, "Low Tide", 0 },
        { 32.0f, 13.0f, 1, "Low Tide", 0 },        // middle, no menu action yet
        { 250.0f, 13.0f, 2, "Hiss and Breath", 0 },
        { 229.0f, 5.0f, 2, "Tape Stop", 0 },
        { 228.0f, 13.0f, 1, "Tape Stop", 1 },      // middle with the menu action set
        { 120.0f, 30.0f, 1, "Tape Stop", 1 },      // released below the strip: nothing
        { -1.0f, 13.0f, 0, "Tape Stop", 1 },       // released left of it: nothing
    };
    for (const auto& c : cases)
    {
        // Until a row expects a menu the callback stays empty, so the first click in the middle
        // also shows that an unset action does no harm.
        if (c.menusAfter > 0)
            strip.onMenu = [&menus] { ++menus; };
        // Hovering is kept inside the 26 pixel height, so the row released at y = 30 first hovers
        // at 20 and reports the middle zone; only its release falls outside.
        strip.mouseMove (mouseAt (strip, { c.x, std::min (c.y, 20.0f) }));
        EXPECT_EQ (strip.getHoverZone(), c.x < 0 ? 0 : c.zone) << c.x;
        strip.mouseUp (mouseAt (strip, { c.x, c.y }));
        EXPECT_EQ (presets.getCurrentName(), c.nameAfter) << c.x << ", " << c.y;
        EXPECT_EQ (menus, c.menusAfter) << c.x << ", " << c.y;
    }
    strip.mouseExit (mouseAt (strip, { 300.0f, 13.0f }));
    // -1 stands for no zone under the mouse.
    EXPECT_EQ (strip.getHoverZone(), -1);

    // From here on a picture is saved for viewing; nothing more is asserted.
    presets.loadFactory (2);
    strip.mouseMove (mouseAt (strip, { 250.0f, 13.0f }));
    cskl::test::savePng (cskl::test::snapshot (strip), "sollweir-preset-strip-next");
}

TEST_F (SollweirControls, TheHelpButtonIsACircledQuestionMarkThatLightsUp)
{
    slw::ui::Help help (theme);
    help.setBounds (0, 0, 28, 28);
    EXPECT_EQ (help.getName(), "Manual");
    EXPECT_EQ (help.getTooltip(), "Open the manual");
    EXPECT_FALSE (help.getWantsKeyboardFocus());

    auto draw = [&help] (bool highlighted, bool down)
    {
        // Transparent at the start, so the alpha read below comes from the button's own painting.
        juce::Image image (juce::Image::ARGB, 28, 28, true);
        juce::Graphics g (image);
        help.paintButton (g, highlighted, down);
        return image;
    };
    const auto idle = draw (false, false), over = draw (true, false), down = draw (false, true);
    cskl::test::savePng (down, "sollweir-help-down");
    // Pixel (6, 15) is about 8 pixels from the centre, clear of both the ring and the question
    // mark, so only the filled disc can colour it.
    EXPECT_EQ (idle.getPixelAt (6, 15).getAlpha(), 0) << "no disc when idle";
    EXPECT_GT (over.getPixelAt (6, 15).getAlpha(), 0x30);
    EXPECT_GT (down.getPixelAt (6, 15).getAlpha(), over.getPixelAt (6, 15).getAlpha());
}
} // namespace
