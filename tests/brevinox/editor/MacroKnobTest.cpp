// The Easy page's macro knob as Brevinox builds it: which ring a press lands on, what dragging,
// the wheel and double-clicks do to "movement" and Deck B's trims, the gestures the host sees,
// and what the legend shows of Deck B's motion.
#include "EditorRig.h"

#include "support/UiTest.h"

#include <cmath>
#include <limits>

using brevinox_editor_test::EditorTest;
using uitest::mouseAt;

namespace
{
const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

// On the Easy page the knob is 160 x 206: an 18-pixel title, a 50-pixel legend and a dial of
// radius 69 about (80, 87).
const juce::Point<float> centre { 80.0f, 87.0f };
constexpr float radius = 69.0f;

juce::Point<float> atFraction (float q)
{
    return centre.translated (0.0f, -q * radius);
}

class MacroKnob : public EditorTest
{
protected:
    TripleKnob& knob() { return editor->easyPage.macro; }

    void drag (juce::Point<float> from, float dx, float dy, juce::ModifierKeys keys = {})
    {
        knob().mouseDown (mouseAt (knob(), from, keys.withFlags (leftButton.getRawFlags())));
        for (int i = 1; i <= 10; ++i)
        {
            const float t = (float) i / 10.0f;
            knob().mouseDrag (mouseAt (knob(), from.translated (dx * t, dy * t), keys.withFlags (leftButton.getRawFlags()), 1, from));
        }
        knob().mouseUp (mouseAt (knob(), from.translated (dx, dy), keys, 1, from));
    }

    // The parameters the host saw gestures for, in order, and whether every value came inside one.
    juce::StringArray gestures() const
    {
        juce::StringArray ids;
        for (const auto& e : log.events)
            if (e.startsWith ("b:"))
                ids.add (e.substring (2));
        return ids;
    }

    bool everyValueInsideAGesture() const
    {
        juce::String open;
        for (const auto& e : log.events)
        {
            if (e.startsWith ("b:"))
                open = e.substring (2);
            else if (e.startsWith ("e:"))
                open = {};
            else if (e.substring (2) != open)
                return false;
        }
        return open.isEmpty();
    }

    float normDepth (float ms) const { return std::pow (juce::jlimit (0.0f, 1.0f, ms / 20.0f), 0.36536813f); }
    float normRate (float hz) const { return std::pow (juce::jlimit (0.0f, 1.0f, hz / 3.0f), 0.43067655f); }
};

TEST_F (MacroKnob, APressLandsOnTheZoneItsDistanceFromTheCentreGives)
{
    struct Case
    {
        float fraction;
        const char* parameter; // "" for no zone
    };
    const Case cases[] = { { 1.1f, "" },           { 1.0f, "movement" },  { 0.6f, "movement" },
                           { 0.5f, "depth_trim" }, { 0.4f, "depth_trim" }, { 0.3f, "rate_trim" }, { 0.0f, "rate_trim" } };
    for (const auto& c : cases)
    {
        log.clear();
        drag (atFraction (c.fraction), 0.0f, -30.0f);
        if (juce::String (c.parameter).isEmpty())
        {
            EXPECT_TRUE (log.events.empty()) << c.fraction << ": no gesture begun, none ended";
        }
        else
        {
            EXPECT_EQ (gestures(), juce::StringArray (c.parameter)) << c.fraction;
            EXPECT_TRUE (everyValueInsideAGesture()) << c.fraction;
        }
    }
}

TEST_F (MacroKnob, AnUpwardDragMovesTheZoneByItsHeightOver220PixelsOr1000WithShift)
{
    set ("movement", 20.0f);
    const float start = parameter ("movement").getValue();

    drag (atFraction (0.8f), 0.0f, -44.0f);
    EXPECT_NEAR (parameter ("movement").getValue(), start + 0.2f, 0.006f);

    set ("movement", 20.0f);
    drag (atFraction (0.8f), 0.0f, -220.0f, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (parameter ("movement").getValue(), start + 0.22f, 0.006f);

    set ("movement", 20.0f);
    drag (atFraction (0.8f), 88.0f, 0.0f); // sideways counts half
    EXPECT_NEAR (parameter ("movement").getValue(), start + 0.2f, 0.006f);
}

TEST_F (MacroKnob, WithoutMovementTheLegendShowsDeckBsRestingMotion)
{
    set ("movement", 0.0f);
    set ("rate_trim", 0.0f);
    set ("depth_trim", 0.0f);
    EXPECT_EQ (knob().legendValues(), juce::StringArray ({ "0 %", "0.00 ms", "0.20 Hz" }));
    EXPECT_FLOAT_EQ (knob().normFor (TripleKnob::depth), 0.0f);
    EXPECT_NEAR (knob().normFor (TripleKnob::rate), normRate (0.2f), 1e-4f);

    // Dragging the depth ring all the way up asks for the whole travel: the trim's top.
    drag (atFraction (0.45f), 0.0f, -300.0f);
    EXPECT_FLOAT_EQ (value ("depth_trim"), 1.0f);
    EXPECT_EQ (knob().legendValues()[1], "20.0 ms *");
    EXPECT_EQ (knob().legendValues()[2], "0.20 Hz");
}

// The depth in the legend has two decimals below 10 ms and one from 10 ms up. Without movement
// the untrimmed depth is 0, so the depth trim alone sets it: the trim is the position of the
// depth on Deck B's depth range (0 to 20 ms, skew 0.36536813).
TEST_F (MacroKnob, LegendDepthChangesItsDecimalsAtTenMilliseconds)
{
    set ("movement", 0.0f);
    set ("rate_trim", 0.0f);

    struct Row { float depthMs; const char* text; };
    const Row rows[] = { { 9.994f, "9.99 ms *" }, { 9.996f, "10.00 ms *" }, { 10.0f, "10.0 ms *" },
                         { 10.04f, "10.0 ms *" }, { 10.06f, "10.1 ms *" } };

    for (const auto& row : rows)
    {
        set ("depth_trim", normDepth (row.depthMs));
        EXPECT_EQ (knob().legendValues()[1], row.text) << row.depthMs;
    }
}

TEST_F (MacroKnob, ARateDragWritesTheDistanceFromTheUntrimmedRate)
{
    set ("movement", 50.0f);
    const auto before = processor.easyRefs.mapDeckB();
    drag (atFraction (0.1f), 0.0f, -22.0f); // a tenth of the travel up
    EXPECT_NEAR (value ("rate_trim"), normRate (before.rate) + 0.1f - normRate (before.rate0), 0.006f);
    EXPECT_NEAR (normRate (processor.easyRefs.mapDeckB().rate), normRate (before.rate) + 0.1f, 0.006f);
    EXPECT_TRUE (knob().legendValues()[2].endsWith (" Hz *"));
}

TEST_F (MacroKnob, DoubleClicksResetTheirZoneEachAsItsOwnGesture)
{
    set ("movement", 80.0f);
    set ("wow_trim", 12.0f);
    set ("flutter_trim", -7.0f);
    set ("rate_trim", 0.3f);
    set ("depth_trim", -0.2f);

    log.clear();
    knob().mouseDoubleClick (mouseAt (knob(), atFraction (0.8f), {}, 2));
    EXPECT_EQ (gestures(), juce::StringArray ({ "movement", "wow_trim", "flutter_trim" }));
    EXPECT_TRUE (everyValueInsideAGesture());
    EXPECT_FLOAT_EQ (parameter ("movement").getValue(), parameter ("movement").getDefaultValue());
    EXPECT_FLOAT_EQ (value ("wow_trim"), 0.0f);
    EXPECT_FLOAT_EQ (value ("flutter_trim"), 0.0f);
    EXPECT_FLOAT_EQ (value ("rate_trim"), 0.3f);
    EXPECT_FLOAT_EQ (value ("depth_trim"), -0.2f);

    const std::pair<float, const char*> zones[] = { { 0.45f, "depth_trim" }, { 0.1f, "rate_trim" } };
    for (const auto& [fraction, id] : zones)
    {
        log.clear();
        knob().mouseDoubleClick (mouseAt (knob(), atFraction (fraction), {}, 2));
        EXPECT_EQ (gestures(), juce::StringArray (id));
        EXPECT_FLOAT_EQ (value (id), 0.0f) << id;
    }

    log.clear();
    knob().mouseDoubleClick (mouseAt (knob(), atFraction (1.2f), {}, 2));
    EXPECT_TRUE (log.events.empty());
}

TEST_F (MacroKnob, AWheelStepIsOneGesture)
{
    set ("movement", 50.0f);
    const float start = parameter ("movement").getValue();
    log.clear();
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    knob().mouseWheelMove (mouseAt (knob(), atFraction (0.8f)), wheel);
    EXPECT_EQ (gestures(), juce::StringArray ("movement"));
    EXPECT_NEAR (parameter ("movement").getValue(), start + 0.04f, 0.006f);

    wheel.isReversed = true;
    knob().mouseWheelMove (mouseAt (knob(), atFraction (0.8f)), wheel);
    EXPECT_NEAR (parameter ("movement").getValue(), start, 0.006f);
}

// Regression: with a NaN left in "movement" by the host the legend read "-9223372036854775808 %",
// and a drag on the outer ring started from NaN. The legend shows, and a drag starts from, the
// movement the product plays: the last value before the NaN.
TEST_F (MacroKnob, AHostsNaNMovementShowsAndDragsFromTheMovementPlayed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    set ("movement", 40.0f);
    uitest::pumpFor (100);
    const auto legendPlayed = knob().legendValues();
    ASSERT_EQ (legendPlayed[0], "40 %");

    parameter ("movement").setValueNotifyingHost (nan);
    uitest::pumpFor (100);
    EXPECT_EQ (knob().legendValues().joinIntoString (" ; "), legendPlayed.joinIntoString (" ; "));

    drag (atFraction (0.8f), 0.0f, -44.0f);
    EXPECT_NEAR (parameter ("movement").getValue(), parameter ("movement").convertTo0to1 (40.0f) + 0.2f, 0.006f);
}
} // namespace
