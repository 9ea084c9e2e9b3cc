/*
 * Runs the editor's knob, fader and lamp button without a window: the tests call the mouse
 * handlers directly or paint into an image, then check parameter values, gesture counts and single
 * pixels. The base fixture supplies a fresh processor and the shared theme, and the fader fixture
 * adds a fader and a host-side listener on the same parameter. Mouse and pixel positions are
 * absolute, so a control gets its fixed bounds before its geometry is tested. A callback for the
 * heard value may change what is drawn, but the parameter must stay as it was.
 */
#include "pellonar/editor/Fader.h"
#include "pellonar/editor/Knob.h"
#include "pellonar/editor/SmallButton.h"
#include "pellonar/processor/ProcessorForTests.h"
#include "support/Snapshot.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace
{
using namespace pln::theme;
using pln::ui::Fader;
using pln::ui::Knob;
using pln::ui::SmallButton;
using uitest::mouseAt;

struct Controls : ::testing::Test
{
    std::unique_ptr<PellonarProcessor> processor = plntest::makeProcessor();
    juce::SharedResourcePointer<Riso> theme;

    // Dereferences what the tree returns, which is null for an unknown id, so pass only ids that
    // exist.
    juce::RangedAudioParameter& param (const char* id) { return *processor->tree.getParameter (id); }
};

// Gives the knob the 80 x 87 size that the pixel positions below count on; its centre then lies at
// (40, 42).
juce::Image paintKnob (Knob& knob)
{
    knob.setBounds (0, 0, 80, 87);
    return cskl::test::snapshot (knob);
}

// ---- Knob ----

TEST_F (Controls, AKnobShowsTheHeardValueWithoutTouchingItsParameter)
{
    plntest::setPlain (*processor, "tapeDrive", 0.2f);
    Knob heardKnob (*theme, processor->tree, "tapeDrive", "Drive", false);
    // The parameter stays at 0.2 while the drawing is told 0.8, so the two can be told apart.
    heardKnob.heard = [] { return 0.8f; };
    const auto heardImage = paintKnob (heardKnob);
    EXPECT_FLOAT_EQ (plntest::plainOf (*processor, "tapeDrive"), 0.2f);
    EXPECT_NEAR (heardKnob.getValue(), 0.2, 1e-6);

    // The comparison needs a second processor, because the first must keep 0.2. A knob whose own
    // parameter is 0.8 has to give the same pixels, which covers the pointer, arc and value text
    // at once.
    auto other = plntest::makeProcessor();
    plntest::setPlain (*other, "tapeDrive", 0.8f);
    Knob ownKnob (*theme, other->tree, "tapeDrive", "Drive", false);
    EXPECT_TRUE (cskl::test::samePixels (heardImage, paintKnob (ownKnob)));

    // A heard value that is not finite falls back to the parameter's own 0.2.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        heardKnob.heard = [bad] { return bad; };
        EXPECT_NEAR (heardKnob.shownValue(), 0.2, 1e-6);
    }
    // The fallback must hold in the painting too, so the NaN knob has to match one with no heard
    // callback set.
    heardKnob.heard = [] { return std::numeric_limits<float>::quiet_NaN(); };
    Knob plain (*theme, processor->tree, "tapeDrive", "Drive", false);
    EXPECT_TRUE (cskl::test::samePixels (paintKnob (heardKnob), paintKnob (plain)));
}

TEST_F (Controls, TheKnobBodyFollowsItsModulesPresence)
{
    // The body's colour at a spot the pointer never covers (the pointer points to 0.35 of the way).
    struct Case
    {
        float alive;
        juce::Colour body;
    };
    // Presence is clamped to 0..1 before the colours are mixed: -3 looks like 0 and 7 looks like
    // 1. At 0.5 the red channel lies halfway between 0x9B (155) and 0x1C (28), at about 91.
    for (auto [alive, body] : { Case { 0.0f, juce::Colour (0xFF9BA297) }, Case { 1.0f, juce::Colour (0xFF1C1F1D) },
                                Case { -3.0f, juce::Colour (0xFF9BA297) }, Case { 7.0f, juce::Colour (0xFF1C1F1D) },
                                Case { 0.5f, juce::Colour (0xFF9BA297).interpolatedWith (juce::Colour (0xFF1C1F1D), 0.5f) } })
    {
        Knob knob (*theme, processor->tree, "tapeDrive", "Drive", false);
        // The init capture copies the value, since C++17 does not let a lambda capture a
        // structured binding by name.
        knob.alive = [a = alive] { return a; };
        const auto image = paintKnob (knob);
        EXPECT_TRUE (uitest::pixelNear (image, 40 + 12, 42 + 4, body, 2)) << alive;
    }
}

TEST_F (Controls, AKnobOfAnOffModuleDrawsFaintAndNeverLightsUp)
{
    Knob knob (*theme, processor->tree, "tapeDrive", "Drive", false);
    // 0.02 is the last presence that still counts as off; 0.021 further down already lights the
    // knob.
    knob.alive = [] { return 0.02f; };
    const auto image = paintKnob (knob);
    // Label, ticks, arc and value text all in the faint ink, none in the active ink.
    EXPECT_GT (uitest::countNear (image, image.getBounds(), desk::faint, 10), 50);
    // The top 12 rows hold the label, and the 16 rows from y 71 the value text.
    EXPECT_EQ (uitest::countNear (image, { 0, 0, 80, 12 }, desk::ink, 10), 0);
    EXPECT_EQ (uitest::countNear (image, { 0, 71, 80, 16 }, desk::ink, 10), 0);

    knob.alive = [] { return 0.021f; };
    const auto lit = paintKnob (knob);
    EXPECT_GT (uitest::countNear (lit, { 0, 0, 80, 12 }, desk::ink, 10), 0);
}

TEST_F (Controls, NoArcWhereTheValueStandsAtTheArcsStart)
{
    // filterMove runs -1..1: its centre is the start of a centred arc.
    plntest::setPlain (*processor, "filterMove", 0.0f);
    Knob centred (*theme, processor->tree, "filterMove", "Move", true);
    // The arc's radius is 22.5: at angle 0.6 right of 12 o'clock it crosses (52.7, 23.4).
    EXPECT_EQ (uitest::countNear (paintKnob (centred), { 51, 22, 4, 4 }, desk::ink, 40), 0);

    // 0.5 on a scale of -1..1 moves the arc's end right of 12 o'clock and past angle 0.6. The same
    // knob is painted again, so it must also follow a change made after it was built.
    plntest::setPlain (*processor, "filterMove", 0.5f);
    EXPECT_GT (uitest::countNear (paintKnob (centred), { 51, 22, 4, 4 }, desk::ink, 40), 0);

    // At the scale's start a knob without a centred arc draws none either: 0.3 past the start
    // the arc would cross (20.2, 52.7), between the first two ticks.
    plntest::setPlain (*processor, "tapeDrive", 0.0f);
    Knob fromStart (*theme, processor->tree, "tapeDrive", "Drive", false);
    EXPECT_EQ (uitest::countNear (paintKnob (fromStart), { 18, 51, 4, 4 }, desk::ink, 40), 0);
    plntest::setPlain (*processor, "tapeDrive", 0.5f);
    EXPECT_GT (uitest::countNear (paintKnob (fromStart), { 18, 51, 4, 4 }, desk::ink, 40), 0);
}

TEST_F (Controls, DoubleClickAndAltClickGiveTheDefault)
{
    Knob knob (*theme, processor->tree, "tapeDrive", "Drive", false);
    knob.setBounds (0, 0, 80, 87);
    // No modifier stands for the double-click pass, Alt for the single-click pass.
    for (auto mods : { juce::ModifierKeys {}, juce::ModifierKeys (juce::ModifierKeys::altModifier) })
    {
        // Set anew in both passes, or the second would start at the default and prove nothing.
        plntest::setPlain (*processor, "tapeDrive", 0.9f);
        // Must stay a float literal: 0.9f widened to double is about 0.89999998, too far from 0.9
        // for this comparison.
        EXPECT_DOUBLE_EQ (knob.getValue(), 0.9f);
        if (mods.isAltDown())
        {
            // A real Alt-click carries the left button as well, so its flag is added to the Alt
            // modifier.
            knob.mouseDown (mouseAt (knob, { 40, 42 }, mods.withFlags (juce::ModifierKeys::leftButtonModifier)));
            knob.mouseUp (mouseAt (knob, { 40, 42 }, mods));
        }
        else
        {
            knob.mouseDoubleClick (mouseAt (knob, { 40, 42 }, mods, 2));
        }
        EXPECT_NEAR (plntest::plainOf (*processor, "tapeDrive"), 0.35f, 1e-6f);
    }
}

TEST_F (Controls, AKnobOfAnUnknownParameterStillPaints)
{
    // With no parameter behind it the knob must survive a double click, here even before it has
    // any bounds, and still paint something.
    Knob knob (*theme, processor->tree, "noSuchThing", "None", false);
    knob.mouseDoubleClick (mouseAt (knob, { 40, 42 }, {}, 2));
    EXPECT_GT (cskl::test::paintedFraction (paintKnob (knob)), 0.01);
}

// ---- Fader ----

struct FaderTest : Controls
{
    // The base fixture is complete before these members are built, so param() can be called here,
    // and its processor outlives them.
    Fader fader { *theme, param ("kaputt"), "Kaputt", true };
    // Listens to the parameter the fader drives, counting gesture begins and ends, and value
    // changes that fall outside a gesture.
    uitest::HostView host { param ("kaputt") };

    FaderTest() { fader.setBounds (0, 0, 68, 300); }

    float kaputt() { return param ("kaputt").getValue(); }
    // Presses at x 34, the middle of the 68 pixel width, so only the height matters.
    void press (float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        fader.mouseDown (mouseAt (fader, { 34, y }, mods));
    }
};

TEST_F (FaderTest, TheCapTravelsFrom271To81)
{
    // The cap's centre is 271 - 190 x value, and valueAt is the inverse: (271 - 176) / 190 = 0.5.
    // Both clamp, so -1 stays at the bottom end and y 500 reads 0.
    EXPECT_FLOAT_EQ (Fader::capY (0.0f), 271.0f);
    EXPECT_FLOAT_EQ (Fader::capY (1.0f), 81.0f);
    EXPECT_FLOAT_EQ (Fader::capY (-1.0f), 271.0f);
    EXPECT_FLOAT_EQ (Fader::valueAt (500.0f), 0.0f);
    EXPECT_FLOAT_EQ (Fader::valueAt (176.0f), 0.5f);
}

TEST_F (FaderTest, APressFarFromTheCapJumpsItThere)
{
    // kaputt 0.15: the cap stands at 271 - 0.15 x 190 = 242.5.
    press (176.0f);
    EXPECT_FLOAT_EQ (kaputt(), 0.5f);
    EXPECT_EQ (host.begins, 1);
    // After the jump the cap is centred on the mouse, so the drag maps straight through: (271 -
    // 157) / 190 = 0.6.
    fader.mouseDrag (mouseAt (fader, { 34, 157.0f }));
    EXPECT_NEAR (kaputt(), 0.6f, 1e-6f);
    fader.mouseUp (mouseAt (fader, { 34, 157.0f }));
    EXPECT_EQ (host.ends, 1);
    EXPECT_EQ (host.changesOutsideGesture, 0);
}

TEST_F (FaderTest, APressOnTheCapDragsWithoutAJump)
{
    // y 229.5 is 13 pixels above the cap's centre but still on the cap, so the press begins a drag
    // and sends no value.
    press (242.5f - 13.0f);
    EXPECT_FLOAT_EQ (kaputt(), 0.15f);
    EXPECT_TRUE (host.values.empty());
    // 38 pixels up are 38 / 190 = 0.2, added to the 0.15 at the press.
    fader.mouseDrag (mouseAt (fader, { 34, 242.5f - 13.0f - 38.0f }));
    EXPECT_NEAR (kaputt(), 0.35f, 1e-5f);
    // Far past the top and back: the ends are clamped before the difference, so nothing drifts.
    // The press caught the cap 13 pixels below its centre, so the mouse at the top end of the
    // travel leaves the cap that much short of it.
    fader.mouseDrag (mouseAt (fader, { 34, -400.0f }));
    // The mouse clamps to 1 and the press point reads (271 - 229.5) / 190 = 0.2184, so the result
    // is 0.15 + 1 - 0.2184 = 0.9316.
    EXPECT_NEAR (kaputt(), 0.15f + 1.0f - Fader::valueAt (242.5f - 13.0f), 1e-6f);
    fader.mouseDrag (mouseAt (fader, { 34, 242.5f - 13.0f }));
    EXPECT_NEAR (kaputt(), 0.15f, 1e-6f);
    fader.mouseUp (mouseAt (fader, { 34, 0 }));
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
}

TEST_F (FaderTest, MenuClicksAndPressesOutsideAreIgnored)
{
    press (176.0f, juce::ModifierKeys::rightButtonModifier);
    press (176.0f, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    fader.mouseDown (mouseAt (fader, { 34, 40.0f }, juce::ModifierKeys::leftButtonModifier));  // above the housing
    fader.mouseDown (mouseAt (fader, { 34, 293.0f }, juce::ModifierKeys::leftButtonModifier)); // below it
    // x is -0.5, just left of the fader's own bounds.
    fader.mouseDown (mouseAt (fader, { 6.0f - 6.5f, 176.0f }, juce::ModifierKeys::leftButtonModifier));
    // With no accepted press a drag must do nothing; otherwise y 100 would set (271 - 100) / 190 =
    // 0.9.
    fader.mouseDrag (mouseAt (fader, { 34, 100.0f }));
    fader.mouseUp (mouseAt (fader, { 34, 100.0f }));
    EXPECT_FLOAT_EQ (kaputt(), 0.15f);
    EXPECT_EQ (host.begins, 0);
    EXPECT_EQ (host.ends, 0);
}

TEST_F (FaderTest, DoubleClickAndWheelAreOneGestureEach)
{
    plntest::setPlain (*processor, "kaputt", 0.7f);
    // setPlain writes without a gesture, so whatever it left in this count is cleared before the
    // real check.
    host.changesOutsideGesture = 0;
    fader.mouseDoubleClick (mouseAt (fader, { 34, 176.0f }, {}, 2));
    EXPECT_FLOAT_EQ (kaputt(), 0.15f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.4f;
    // The wheel moves the value by a quarter of its delta, 0.4 giving 0.1. It works at (2, 2) too,
    // where a press would miss the housing.
    fader.mouseWheelMove (mouseAt (fader, { 2, 2 }), wheel);
    EXPECT_NEAR (kaputt(), 0.25f, 1e-6f);
    // The delta stays positive; the reversed flag alone turns the step round.
    wheel.isReversed = true;
    fader.mouseWheelMove (mouseAt (fader, { 2, 2 }), wheel);
    EXPECT_NEAR (kaputt(), 0.15f, 1e-6f);
    // One gesture for the double click and one for either wheel move.
    EXPECT_EQ (host.begins, 3);
    EXPECT_EQ (host.ends, 3);
    EXPECT_EQ (host.changesOutsideGesture, 0);
}

TEST_F (FaderTest, AFaderClosedMidDragEndsItsGesture)
{
    {
        // Lives only in this inner scope and gets no mouseUp, so its destructor has to close the
        // gesture; the listener outside the scope is still there to count it.
        Fader doomed { *theme, param ("kaputt"), "Kaputt", true };
        doomed.setBounds (0, 0, 68, 300);
        doomed.mouseDown (mouseAt (doomed, { 34, 176.0f }, juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ (host.begins, 1);
    }
    EXPECT_EQ (host.ends, 1);
}

TEST_F (FaderTest, TheHoveredCapIsBrightenedByEightHundredths)
{
    for (auto [accent, resting] : { std::pair { true, juce::Colour (0xFFC9503D) }, { false, juce::Colour (0xFFF1ECDC) } })
    {
        // Right of the shine and the index line, inside the face.
        auto at = [&] (bool hot)
        {
            juce::Image image (juce::Image::ARGB, 80, 300, true);
            juce::Graphics g (image);
            // At value 1 the cap's centre is at y 81, and the housing's middle at x 28, so the
            // sampled pixel is (47, 86).
            Fader::draw (g, *theme, { 0, 59, 56, 234 }, 1.0f, accent, {}, false, hot);
            return image.getPixelAt (28 + 19, 81 + 5);
        };
        // Closes part of the gap to white: a channel of 80 becomes 255 - 175 / 1.08, about 93. The
        // checks allow 1 for rounding.
        auto bright = [] (juce::uint8 c) { return (juce::uint8) (255 - (int) ((255 - c) / 1.08f)); };
        EXPECT_EQ (at (false), resting);
        const auto hot = at (true);
        EXPECT_NEAR (hot.getRed(), bright (resting.getRed()), 1);
        EXPECT_NEAR (hot.getGreen(), bright (resting.getGreen()), 1);
        EXPECT_NEAR (hot.getBlue(), bright (resting.getBlue()), 1);
    }
}

TEST_F (FaderTest, TheFaderShowsTheHeardValueAndItsText)
{
    // The heard 1.0 puts the cap at y 81, whereas the parameter's 0.15 would put it at 242.5.
    fader.heard = [] { return 1.0f; };
    fader.valueText = [] (float v) { return juce::String (juce::roundToInt (v * 100.0f)) + "%"; };
    const auto image = cskl::test::snapshot (fader);
    // The cap's index line (light on the red cap) at the top of the travel.
    EXPECT_TRUE (uitest::pixelNear (image, 34, 81, juce::Colour (0xFFF4F2EA), 30));
    EXPECT_FLOAT_EQ (kaputt(), 0.15f);
}

// ---- SmallButton ----

TEST_F (Controls, TheLampDotGlowsByTheLevel)
{
    SmallButton button (*theme, "Mono", false);
    button.setBounds (0, 0, 70, 24);
    struct Case
    {
        float glow;
        int alpha;
    };
    // The level becomes the red's alpha: 0.5 gives 127.5, rounded to 0x80, and anything above 1 is
    // clamped to 0xFF.
    for (auto [glow, alpha] : { Case { 0.5f, 0x80 }, Case { 1.0f, 0xFF }, Case { 3.0f, 0xFF } })
    {
        button.glow = [g = glow] { return g; };
        // A new transparent image per pass, so that one glow is not painted over another.
        juce::Image image (juce::Image::ARGB, 70, 24, true);
        juce::Graphics g (image);
        button.paintButton (g, false, false);
        // Over the cap face, the dim dot, then red at the level's alpha.
        auto expected = desk::cap.overlaidWith (desk::ink.withAlpha ((juce::uint8) 0x47))
                            .overlaidWith (desk::red.withAlpha ((juce::uint8) alpha));
        EXPECT_TRUE (uitest::pixelNear (image, 12, 11, expected, 3)) << glow;
    }
    // At zero only the dim dot is left, ink at alpha 0x47 over the cap colour.
    button.glow = [] { return 0.0f; };
    juce::Image image (juce::Image::ARGB, 70, 24, true);
    juce::Graphics g (image);
    button.paintButton (g, false, false);
    EXPECT_TRUE (uitest::pixelNear (image, 12, 11, desk::cap.overlaidWith (desk::ink.withAlpha ((juce::uint8) 0x47)), 3));
}

TEST_F (Controls, AToggledButtonIsAnInkSlabWithCapText)
{
    SmallButton button (*theme, "Limit", true);
    button.setBounds (0, 0, 70, 24);
    // Sets the state without running click callbacks, since only the look is under test.
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = cskl::test::snapshot (button);
    // (3, 12) lies on the slab left of the text, so the colour can be compared exactly.
    EXPECT_EQ (on.getPixelAt (3, 12), desk::ink);
    EXPECT_GT (uitest::countNear (on, { 10, 4, 50, 16 }, desk::cap, 20), 5);
    EXPECT_FALSE (button.getWantsKeyboardFocus());
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    button.setToggleState (false, juce::dontSendNotification);
    const auto off = cskl::test::snapshot (button);
    EXPECT_EQ (off.getPixelAt (35, 3), desk::cap);
    EXPECT_GT (uitest::countNear (off, { 10, 4, 50, 16 }, desk::ink, 20), 5);
}
} // namespace
