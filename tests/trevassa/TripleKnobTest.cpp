// The triple knob: which ring a press lands on, what dragging, double-clicking and the wheel do to
// the Easy parameters, the gestures the host sees, and what the rings and the legend show.
#include "HostEventLog.h"
#include "PageRig.h"
#include "WidgetTestSupport.h"

#include "support/Snapshot.h"
#include "tapedeck/widgets/Palette.h"
#include "tapedeck/widgets/TripleKnob.h"
#include "trevassa/TrevassaLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

using widgettest::mouseAt;

namespace
{
// drag() merges this flag with the caller's keys, so a press can carry Shift and the left button
// together. The hover test passes it alone.
const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

// Hosts one knob on its own processor. The pointer helpers call the knob's mouse handlers
// directly, so a test decides exactly which events arrive and in what order.
struct KnobRig
{
    // 210 x 198 is the knob's place on the Easy page: radius 65 about (105, 83).
    explicit KnobRig (int width = 210, int height = 198) : knob (defaults.state(), defaults.processor.easyRefs)
    {
        knob.setBounds (0, 0, width, height);
    }

    // Presses at `from`, drags by (dx, dy) in steps of at most 10 pixels, releases.
    void drag (juce::Point<float> from, float dx, float dy, juce::ModifierKeys keys = {})
    {
        // The press and every drag step carry the left button on top of the caller's keys, while
        // the release carries only the caller's keys.
        knob.mouseDown (mouseAt (knob, from, keys.withFlags (leftButton.getRawFlags())));
        // The longer axis decides the number of steps: 22 px gives 3, 300 px gives 30. The minimum
        // of 1 means that a zero-length drag still sends one mouseDrag and avoids dividing by
        // zero.
        const int steps = juce::jmax (1, (int) std::ceil (juce::jmax (std::abs (dx), std::abs (dy)) / 10.0f));
        for (int i = 1; i <= steps; ++i)
        {
            // Each position is worked out from the press point instead of being added up, so the
            // last step, where t is 1, lands exactly on (dx, dy) without rounding drift.
            const float t = (float) i / (float) steps;
            knob.mouseDrag (mouseAt (knob, from.translated (dx * t, dy * t), keys.withFlags (leftButton.getRawFlags()), 1, from));
        }
        knob.mouseUp (mouseAt (knob, from.translated (dx, dy), keys, 1, from));
    }

    // Sends just the double-click event, with a click count of 2. No press or release goes before
    // it, so the gestures a test counts come from the reset alone.
    void doubleClick (juce::Point<float> at) { knob.mouseDoubleClick (mouseAt (knob, at, {}, 2)); }

    void wheel (juce::Point<float> at, float deltaY, bool reversed = false)
    {
        // The empty braces zero the fields that are not set below, which leaves no sideways
        // movement in the event.
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        details.isReversed = reversed;
        knob.mouseWheelMove (mouseAt (knob, at), details);
    }

    // Reads through the same easyRefs the knob was built with, so the result reflects the
    // parameter values the knob works on.
    bvx::EasyMapping mapping() const { return defaults.processor.easyRefs.readMapping(); }

    // Must stay declared above the knob: members are built in declaration order, and the knob's
    // constructor takes the state and easyRefs from here. Destruction runs the other way, so the
    // knob goes first.
    pagetest::DefaultProcessor defaults;
    TripleKnob knob;
};

// Points in the three zones of the 210 x 198 knob (centre (105, 83), radius 65).
const juce::Point<float> centre { 105.0f, 83.0f };
// The three press points sit well inside their zones, whose limits are 0.36, 0.56 and 1.02 of the
// radius. The depth point is 0.46 R, or 29.9 px, above the centre and the movement point 0.8 R, or
// 52 px.
const juce::Point<float> onRate = centre;
const juce::Point<float> onDepth = centre.translated (0.0f, -0.46f * 65.0f);
const juce::Point<float> onMovement = centre.translated (0.0f, -0.8f * 65.0f);

// Turns a position from 0 to 1 into radians clockwise from the top. 0 gives 216 degrees, 0.5 gives
// a full turn, which is the top, and 1 gives 504, the same as 144 degrees. The sweep is 288
// degrees, leaving a gap of 72 at the bottom.
float angleFor (float position)
{
    return 3.7699115f + position * 5.0265474f;
}

// Angles run clockwise from the top and y grows downwards, hence sine for x and a subtracted
// cosine for y. Angle 0 gives the point straight above the centre. It holds for the 210 x 198 knob
// only, because it uses that knob's centre.
juce::Point<int> onArc (float radius, float angle)
{
    return juce::Point<float> (centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle)).roundToInt();
}
} // namespace

TEST (TripleKnob, HitTestingUsesTheRadiusFractionsWithEachLimitInTheInnerZone)
{
    // 100 x 168 gives radius 50 about (50, 68), so the limits fall on whole pixels.
    KnobRig rig (100, 168);
    const juce::Point<float> c { 50.0f, 68.0f };

    // Pairs a point exactly on each limit with one half a pixel beyond it: 18 px is still rate,
    // 18.5 px is depth. The directions vary, and (30, -40) is 50 px away diagonally, so a test of
    // x or y alone would fail.
    const struct
    {
        juce::Point<float> point;
        TripleKnob::Zone zone;
    } cases[] = {
        { c, TripleKnob::rate },
        { c.translated (18.0f, 0.0f), TripleKnob::rate },       // 0.36 R
        { c.translated (0.0f, -18.5f), TripleKnob::depth },
        { c.translated (-28.0f, 0.0f), TripleKnob::depth },     // 0.56 R
        { c.translated (0.0f, 28.5f), TripleKnob::movement },
        { c.translated (30.0f, -40.0f), TripleKnob::movement }, // R
        { c.translated (51.0f, 0.0f), TripleKnob::movement },   // 1.02 R
        { c.translated (-51.5f, 0.0f), TripleKnob::none },
        { { 2.0f, 2.0f }, TripleKnob::none },                   // corner of the title strip
        { { 50.0f, 160.0f }, TripleKnob::none },                // legend
    };

    for (const auto& row : cases)
        EXPECT_EQ (rig.knob.zoneAt (row.point), row.zone) << row.point.toString();
}

TEST (TripleKnob, DraggingTheInnerDiscToTheTopTrimsTheRateToThreeHertzInOneGesture)
{
    KnobRig rig;
    // The position follows the rate knob's curve: 0.72 of 3 Hz is 0.24, and 0.24 to the power
    // 0.43067655 is about 0.5408.
    EXPECT_NEAR (rig.knob.normFor (TripleKnob::rate), 0.5408f, 0.0001f); // untrimmed 0.72 Hz
    // The views are attached before the drag, so they hear it from the first event. The other two
    // are there to show that nothing else moves.
    widgettest::HostView view (rig.defaults.parameter ("rate_trim"));
    widgettest::HostView movement (rig.defaults.parameter ("movement"));
    widgettest::HostView depth (rig.defaults.parameter ("depth_trim"));

    rig.drag (onRate, 0.0f, -300.0f); // further than the whole travel

    // The trim holds the distance from the untrimmed position to the one dragged to, so reaching
    // the top from 0.5408 needs 1 - 0.5408 = 0.4592. The surplus travel adds nothing.
    EXPECT_NEAR (rig.defaults.value ("rate_trim"), 0.4592f, 0.0001f);
    EXPECT_FLOAT_EQ (rig.mapping().rateHzL, 3.0f);
    // Tape R starts higher, at 0.94 Hz untrimmed, yet stops at the same 3 Hz limit.
    EXPECT_FLOAT_EQ (rig.mapping().rateHzR, 3.0f);

    // One gesture around all the drag's values; the other zones untouched.
    EXPECT_EQ (view.begins, 1);
    EXPECT_EQ (view.ends, 1);
    EXPECT_EQ (view.changesOutsideGesture, 0);
    // More than one value shows that the parameter follows the pointer during the drag instead of
    // being written once on release.
    EXPECT_GT (view.values.size(), 1u);
    EXPECT_TRUE (movement.values.empty());
    EXPECT_TRUE (depth.values.empty());
    // Catches a gesture opened on another zone's parameter even if no value followed it.
    EXPECT_EQ (movement.begins + depth.begins, 0);

    // At the top, further dragging changes nothing.
    const auto changes = view.values.size();
    // Starts a new press with the knob already at its limit. A value notice here would be a repeat
    // of the same value.
    rig.drag (onRate, 0.0f, -100.0f);
    EXPECT_EQ (view.values.size(), changes);
    EXPECT_NEAR (rig.defaults.value ("rate_trim"), 0.4592f, 0.0001f);
}

TEST (TripleKnob, DragsMoveTheirZoneByTheTravelPerPixel)
{
    struct Case
    {
        const char* what;
        juce::Point<float> from;
        float dx, dy;
        juce::ModifierKeys keys;
        const char* parameter;
        float expected; // real value after the drag
        // Expected number of begin and end notices. It is 0 for a press that lands on no zone.
        int gestures = 1;
        // Movement before the drag. The depth row uses 0 so that the untrimmed depth is 0 and the
        // trim equals the whole knob position.
        float movement = 40.0f;
    };

    // The full travel is 220 px, so 22 px is 0.1, or 10 of Movement's 100. Sideways, 44 px counts
    // as 22, and with Shift 100 of 1000 px is again 0.1. The depth row's 110 px is half the
    // travel, hence a trim of 0.5.
    const Case cases[] = {
        { "outer ring 22 px up is a tenth of the travel", onMovement, 0.0f, -22.0f, {}, "movement", 50.0f },
        { "sideways counts half", onMovement, 44.0f, 0.0f, {}, "movement", 50.0f },
        { "down moves the other way", onMovement, 0.0f, 22.0f, {}, "movement", 30.0f },
        { "Shift needs 1000 px for the travel", onMovement, 0.0f, -100.0f, juce::ModifierKeys (juce::ModifierKeys::shiftModifier),
          "movement", 50.0f },
        // With Movement 0 the untrimmed depth is 0: half the travel is the depth knob's middle, 3 ms.
        { "middle disc to mid-travel with no movement", onDepth, 0.0f, -110.0f, {}, "depth_trim", 0.5f, 1, 0.0f },
        { "a drag starting outside does nothing", { 2.0f, 2.0f }, 0.0f, -100.0f, {}, "movement", 40.0f, 0 },
    };

    for (const auto& c : cases)
    {
        KnobRig rig;
        // Set before the view is attached, otherwise this write would be heard as a change outside
        // a gesture.
        rig.defaults.set ("movement", c.movement);
        widgettest::HostView view (rig.defaults.parameter (c.parameter));

        rig.drag (c.from, c.dx, c.dy, c.keys);

        EXPECT_NEAR (rig.defaults.value (c.parameter), c.expected, 0.002f) << c.what;
        EXPECT_EQ (view.begins, c.gestures) << c.what;
        EXPECT_EQ (view.ends, c.gestures) << c.what;
        EXPECT_EQ (view.changesOutsideGesture, 0) << c.what;
    }

    // Repeats the depth row to check the result in milliseconds. Position 0.5 on the depth curve
    // is 20 x 0.5^(1 / 0.36536813), about 3 ms. Tape R matches because its own trim is still 0.
    KnobRig rig;
    rig.defaults.set ("movement", 0.0f);
    rig.drag (onDepth, 0.0f, -110.0f);
    EXPECT_NEAR (rig.mapping().depthMsL, 3.0f, 0.001f);
    EXPECT_NEAR (rig.mapping().depthMsR, 3.0f, 0.001f);
}

TEST (TripleKnob, DoubleClickResetsTheZoneEachValueInItsOwnGesture)
{
    // Lists the trims of all zones, so each case can check both those that must return to 0 and
    // those that must keep their value.
    const char* const trims[] = { "rate_trim",    "depth_trim",   "wow_trim",   "flutter_trim",  "r_delay_trim",
                                  "r_rate_trim", "r_depth_trim", "r_wow_trim", "r_flutter_trim" };

    struct Case
    {
        const char* what;
        juce::Point<float> at;
        // Compared as a whole list, so the order of the gestures counts as well as their number.
        // The outer ring owns Movement and every trim except the two that belong to the inner
        // discs.
        std::vector<juce::String> gestured;
    };

    const Case cases[] = {
        { "outer ring", onMovement,
          { "movement", "wow_trim", "flutter_trim", "r_delay_trim", "r_rate_trim", "r_depth_trim", "r_wow_trim", "r_flutter_trim" } },
        { "middle disc", onDepth, { "depth_trim" } },
        { "inner disc", onRate, { "rate_trim" } },
        { "outside", { 2.0f, 190.0f }, {} },
    };

    for (const auto& c : cases)
    {
        KnobRig rig;
        // Moves Movement off its default of 40, and the loop below moves the trims off 0, so a
        // reset cannot be mistaken for a value that was never touched.
        rig.defaults.set ("movement", 70.0f);
        for (const auto* id : trims)
            rig.defaults.set (id, 0.25f);

        trevassa_test::HostEventLog log (rig.defaults.processor);
        rig.doubleClick (c.at);

        const auto summary = log.summary();
        EXPECT_TRUE (summary.wellFormed) << c.what;
        EXPECT_EQ (summary.valuesOutsideGestures, 0) << c.what;
        EXPECT_EQ (summary.gestured, c.gestured) << c.what;

        for (const auto* id : trims)
        {
            const bool reset = std::find (c.gestured.begin(), c.gestured.end(), juce::String (id)) != c.gestured.end();
            EXPECT_NEAR (rig.defaults.value (id), reset ? 0.0f : 0.25f, 0.0001f) << c.what << " " << id;
        }
        // The emptiness test has to come first, since element 0 of an empty list must not be read.
        // Movement is expected at the front of the outer ring's list, so looking at the first
        // entry is enough.
        EXPECT_FLOAT_EQ (rig.defaults.value ("movement"), c.gestured.empty() || c.gestured[0] != "movement" ? 70.0f : 40.0f)
            << c.what;
    }
}

TEST (TripleKnob, EachWheelStepIsOneGestureOfEightHundredthsPerUnit)
{
    // One unit is 0.08 of the range, so 0.5 moves Movement by 4, from 40 to 44. The reversed flag
    // flips the sign, giving 36.
    const struct
    {
        juce::Point<float> at;
        float deltaY;
        bool reversed;
        float expectedMovement;
    } cases[] = {
        { onMovement, 0.5f, false, 44.0f },
        { onMovement, 0.5f, true, 36.0f },
        { onMovement, -1.0f, false, 32.0f },
        { { 2.0f, 190.0f }, 1.0f, false, 40.0f }, // outside the knob
    };

    for (const auto& c : cases)
    {
        KnobRig rig;
        widgettest::HostView view (rig.defaults.parameter ("movement"));
        rig.wheel (c.at, c.deltaY, c.reversed);

        EXPECT_NEAR (rig.defaults.value ("movement"), c.expectedMovement, 0.01f);
        // An expected value equal to the default of 40 marks the row in which nothing may happen,
        // not even an empty gesture.
        const int gestures = c.expectedMovement == 40.0f ? 0 : 1;
        EXPECT_EQ (view.begins, gestures);
        EXPECT_EQ (view.ends, gestures);
        EXPECT_EQ (view.changesOutsideGesture, 0);
    }

    // On the inner disc a step moves the effective rate, written as a trim.
    KnobRig rig;
    rig.wheel (onRate, 1.0f);
    EXPECT_NEAR (rig.knob.normFor (TripleKnob::rate), 0.5408f + 0.08f, 0.001f);
    EXPECT_NEAR (rig.defaults.value ("rate_trim"), 0.08f, 0.0001f);
}

TEST (TripleKnob, RingsAndLegendShowTheMappedValues)
{
    struct Case
    {
        const char* what;
        float movement, offset, rateTrim, depthTrim, rDepthTrim;
        // Texts in the order movement, depths, rates. An empty depth text means that the exact
        // depths and rates are not compared, only whether they end in the trim mark.
        const char* legend[3];
    };

    const Case cases[] = {
        { "defaults", 40, 50, 0, 0, 0, { "40 %", "0.81 \xc2\xb7 0.93 ms", "0.72 \xc2\xb7 0.94 Hz" } },
        { "rate at the top", 40, 50, 0.4592f, 0, 0, { "40 %", "0.81 \xc2\xb7 0.93 ms", "3.00 \xc2\xb7 3.00 Hz *" } },
        { "full movement and offset", 100, 100, 0, 0, 0, { "100 %", "18.3 \xc2\xb7 20.0 ms", "1.50 \xc2\xb7 2.40 Hz" } },
        { "depth trimmed, halves round to even", 12.5f, 50, 0, 0.2f, 0.1f, { "12 %", "", "" } },
    };

    for (const auto& c : cases)
    {
        KnobRig rig;
        rig.defaults.set ("movement", c.movement);
        rig.defaults.set ("offset", c.offset);
        rig.defaults.set ("rate_trim", c.rateTrim);
        rig.defaults.set ("depth_trim", c.depthTrim);
        rig.defaults.set ("r_depth_trim", c.rDepthTrim);
        const auto m = rig.mapping();

        // The disc positions are those of the Pro depth and rate knobs at the mapped Tape L values.
        const float pm = rig.defaults.parameter ("movement").getValue();
        // Uses Tape L alone, although the legend shows both tapes. At the defaults, 0.81 of 20 ms
        // gives a position of about 0.31. The limits keep the input of the power between 0 and 1.
        const float pd = std::pow (juce::jlimit (0.0f, 1.0f, m.depthMsL / 20.0f), 0.36536813f);
        const float pr = std::pow (juce::jlimit (0.0f, 1.0f, m.rateHzL / 3.0f), 0.43067655f);
        EXPECT_FLOAT_EQ (rig.knob.normFor (TripleKnob::movement), pm) << c.what;
        EXPECT_FLOAT_EQ (rig.knob.normFor (TripleKnob::depth), pd) << c.what;
        EXPECT_FLOAT_EQ (rig.knob.normFor (TripleKnob::rate), pr) << c.what;

        const auto legend = rig.knob.legendValues();
        EXPECT_EQ (legend[0], juce::String::fromUTF8 (c.legend[0])) << c.what;
        if (*c.legend[1] != 0)
        {
            EXPECT_EQ (legend[1], juce::String::fromUTF8 (c.legend[1])) << c.what;
            EXPECT_EQ (legend[2], juce::String::fromUTF8 (c.legend[2])) << c.what;
        }
        else
        {
            // Only depth trims are set in this row, so the star must appear on the depths and stay
            // off the rates.
            EXPECT_TRUE (legend[1].endsWith (" ms *")) << c.what;
            EXPECT_FALSE (legend[2].endsWith ("*")) << c.what;
        }

        // Each value arc is opaque up to its position and only a faint track beyond it.
        const auto image = cskl::test::snapshot (rig.knob);
        // The three arcs run from the outside in at 62.4, 57.2 and 52 px. This rig has had no
        // pointer events, so no hover highlight can be mistaken for an arc.
        const struct
        {
            float radius;
            juce::Colour colour;
            float position;
        } rings[] = { { 0.96f * 65.0f, palette::accentM, pm }, { 0.88f * 65.0f, palette::accentR, pd },
                      { 0.80f * 65.0f, palette::accentL, pr } };

        for (const auto& ring : rings)
        {
            // A very short arc is skipped because a sample 0.1 radians before its end could fall
            // before its start. At 0.05 the arc is already about 0.25 radians long.
            if (ring.position > 0.05f)
            {
                EXPECT_TRUE (widgettest::nearbyPixelNear (image, onArc (ring.radius, angleFor (ring.position) - 0.1f),
                                                          ring.colour, 20))
                    << c.what << " before the end of the arc at " << ring.position;
            }
            // Near the top, the sample 0.15 radians further on could run past the end of the
            // sweep, so rows such as the rate at 1.0 skip this check.
            if (ring.position < 0.95f)
            {
                EXPECT_FALSE (widgettest::nearbyPixelNear (image, onArc (ring.radius, angleFor (ring.position) + 0.15f),
                                                           ring.colour, 20))
                    << c.what << " after the end of the arc at " << ring.position;
            }
        }
    }
}

// The depths in the legend share their decimals: two while the larger depth is below 10 ms, one
// from 10 ms up. Without movement the untrimmed depths are 0, so the trims alone set them: Tape L's
// depth sits at "depth_trim" on the depth range (0 to 20 ms, skew 0.36536813) and Tape R's at
// "depth_trim" + "r_depth_trim".
TEST (TripleKnob, LegendDepthsChangeTheirDecimalsAtTenMilliseconds)
{
    // Turns milliseconds back into a knob position: 3 ms gives about 0.5 and 10 ms about 0.776.
    const auto position = [] (float ms) { return std::pow (ms / 20.0f, 0.36536813f); };

    struct Case { float left, right; const char* text; };
    // The unrounded depth picks the decimals. 9.996 is below 10, so it keeps two and prints as
    // 10.00, while 9.99 beside a 10 gets one and prints as 10.0.
    const Case cases[] = {
        { 9.994f, 9.994f, "9.99 \xc2\xb7 9.99 ms *" },
        { 3.0f, 9.996f, "3.00 \xc2\xb7 10.00 ms *" }, // the larger is still below 10
        { 3.0f, 10.0f, "3.0 \xc2\xb7 10.0 ms *" },
        { 10.0f, 9.99f, "10.0 \xc2\xb7 10.0 ms *" },
        { 10.06f, 3.0f, "10.1 \xc2\xb7 3.0 ms *" },
    };

    for (const auto& c : cases)
    {
        KnobRig rig;
        rig.defaults.set ("movement", 0.0f);
        rig.defaults.set ("depth_trim", position (c.left));
        // Tape R sits at the sum of both trims, so it gets the difference: for 3 and 10 ms about
        // 0.776 - 0.5 = 0.276. The difference is negative where the right depth is the smaller
        // one.
        rig.defaults.set ("r_depth_trim", position (c.right) - position (c.left));
        EXPECT_EQ (rig.knob.legendValues()[1], juce::String::fromUTF8 (c.text)) << c.left << " and " << c.right;
    }
}

TEST (TripleKnob, HoverAndDragHighlightTheirZone)
{
    KnobRig rig;
    // Takes a new snapshot on each call, so every check sees the knob as the events so far have
    // left it.
    const auto highlightAt = [&rig] (float radius, juce::Colour colour)
    {
        const auto image = cskl::test::snapshot (rig.knob);
        // Below the centre the value arcs leave the gap, so only the highlight is there.
        return widgettest::nearbyPixelNear (image, centre.translated (0.0f, radius).roundToInt(),
                                            colour.withAlpha ((juce::uint8) 0xcc), 40);
    };
    // One pixel outside 0.72 R, which is 47.8 px from the centre.
    const float bodyEdge = 0.72f * 65.0f + 1.0f;

    EXPECT_FALSE (highlightAt (bodyEdge, palette::accentM));
    rig.knob.mouseMove (mouseAt (rig.knob, onMovement));
    EXPECT_TRUE (highlightAt (bodyEdge, palette::accentM));

    // While dragging the ring, the highlight stays on it even where the pointer is over another zone.
    rig.knob.mouseDown (mouseAt (rig.knob, onMovement, leftButton));
    // The pointer is now over the inner disc with the button still down, so the pressed zone has
    // to win over the hovered one.
    rig.knob.mouseMove (mouseAt (rig.knob, onRate));
    EXPECT_TRUE (highlightAt (bodyEdge, palette::accentM));
    rig.knob.mouseUp (mouseAt (rig.knob, onRate));

    // The point lies outside the knob's bounds. The checks after it cover the ring that was
    // dragged and the inner disc the pointer was released over, so neither may stay lit.
    rig.knob.mouseExit (mouseAt (rig.knob, { 300.0f, 300.0f }));
    EXPECT_FALSE (highlightAt (bodyEdge, palette::accentM));
    EXPECT_FALSE (highlightAt (0.33f * 65.0f + 1.0f, palette::accentL));
}

TEST (TripleKnob, PaintsAPictureToLookAt)
{
    KnobRig rig;
    rig.defaults.set ("rate_trim", 0.2f);
    rig.defaults.set ("depth_trim", 0.3f);
    // Declared after the rig, so it is destroyed first. A component does not own its
    // look-and-feel, so the knob has to let go of it before the test ends.
    TrevassaLookAndFeel look;
    rig.knob.setLookAndFeel (&look);
    rig.knob.mouseMove (mouseAt (rig.knob, onDepth));

    const auto image = cskl::test::snapshot (rig.knob);
    // The picture is meant for a person to judge. The test itself only asks that the file exists
    // and that more than a fifth of the image is painted.
    EXPECT_TRUE (cskl::test::savePng (image, "triple_knob").existsAsFile());
    EXPECT_GT (cskl::test::paintedFraction (image), 0.2);
    rig.knob.setLookAndFeel (nullptr);
}
