// The stage knobs: their readouts in the stage's own words, the ring and knob grab zones, and
// every way of turning them reaching the host as one gesture.
#include "dravenne/DravenneLookAndFeel.h"
#include "dravenne/Knob.h"
#include "dravenne/Palette.h"
#include "dravenne/PluginProcessor.h"
#include "support/Snapshot.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

using uitest::mouseAt;

namespace
{
// The true minus sign, U+2212, which the readouts use for negative values. A plain hyphen in an
// expected text would not match it.
const juce::String minus = juce::String::fromUTF8 ("\xe2\x88\x92");

// A knob with a mix ring on a real processor, usable without a window. Members are built in the
// order processor, look, knob and destroyed in reverse, so the knob never outlives the parameter
// tree it was built on or the look it draws with.
struct KnobRig
{
    explicit KnobRig (const juce::String& id = "space", const juce::String& mixId = "space_mix")
        : knob (processor.getParameterTree(), id, "SPACE", dvn::palette::teal, 82, mixId, true)
    {
        knob.setLookAndFeel (&look);
        // Gives 140 x 136, the same box as a stage knob in the editor's layout.
        knob.setBounds (0, 0, 140, 2 * 8 + 120);
        // Components start out invisible, and getComponentAt finds nothing in an invisible one, so
        // the zone tests depend on this.
        knob.setVisible (true);
    }
    // Detaches the look while both objects still exist, as JUCE requires before a look and feel
    // goes away.
    ~KnobRig() { knob.setLookAndFeel (nullptr); }

    float real (const juce::String& id) { return processor.getParameterTree().getRawParameterValue (id)->load(); }
    void set (const juce::String& id, float value)
    {
        auto* p = processor.getParameterTree().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
    juce::AudioProcessorParameter& parameter (const juce::String& id) { return *processor.getParameterTree().getParameter (id); }
    // In the knob's own coordinates, because the slider is its direct child.
    juce::Point<int> centre() const { return knob.slider.getBounds().getCentre(); }

    DravenneProcessor processor;
    dvn::DravenneLookAndFeel look;
    dvn::Knob knob;
};

// A host records a movement properly only when its changes lie between one begin and one end. The
// last check keeps a movement that sent no value at all from passing. The view must be created
// after any preparatory set, or that change would be counted too.
void expectOneGesture (const uitest::HostView& view)
{
    EXPECT_EQ (view.begins, 1);
    EXPECT_EQ (view.ends, 1);
    EXPECT_EQ (view.changesOutsideGesture, 0);
    EXPECT_FALSE (view.values.empty());
}
} // namespace

TEST (DravenneKnob, ReadoutsInTheStagesOwnWords)
{
    struct Case
    {
        const char* id;
        float value;
        juce::String text, word;
    };
    // The rows sit on both sides of each change of word: space turns at 25/26, 52/53 and 79/80,
    // slap at 50/51, tone at its sign. Words carry their own leading space. Drive at 0.5 reads
    // "off" because it rounds to 0 before the text is chosen.
    const Case cases[] = {
        { "drive", 0.0f, "off", "" },       { "slap", 0.0f, "off", "" },         { "space", 0.0f, "off", "" },
        { "comp", 1.0f, "1", "" },          { "chorus", 100.0f, "100", "" },     { "space", 25.0f, "25", " Room" },
        { "space", 26.0f, "26", " Chamber" }, { "space", 52.0f, "52", " Chamber" }, { "space", 53.0f, "53", " Hall" },
        { "space", 79.0f, "79", " Hall" },  { "space", 80.0f, "80", " Plate" },  { "slap", 50.0f, "50", " Slap" },
        { "slap", 51.0f, "51", " Echo" },   { "tone", 0.0f, "0", "" },           { "tone", -1.0f, minus + "1", " Focus" },
        { "tone", 3.0f, "+3", " Loud" },    { "output", 0.0f, "0.0 dB", "" },    { "output", -0.1f, minus + "0.1 dB", "" },
        { "output", 2.0f, "+2.0 dB", "" },  { "output", 0.04f, "0.0 dB", "" },   { "output", -18.0f, minus + "18.0 dB", "" },
        { "drive", 0.5f, "off", "" },       { "drive", 2.5f, "2", "" }, // halves round to even
        // the output reads 0.0 dB without a sign while it is within 0.05 dB of 0
        { "output", 0.049f, "0.0 dB", "" }, { "output", -0.049f, "0.0 dB", "" }, { "output", 0.05f, "+0.1 dB", "" },
        { "output", -0.05f, minus + "0.1 dB", "" }, { "output", 0.06f, "+0.1 dB", "" },
    };
    for (const auto& c : cases)
    {
        const auto readout = dvn::knobReadout (c.id, c.value, false, 100.0f);
        EXPECT_EQ (readout.value, c.text) << c.id << " " << c.value;
        EXPECT_EQ (readout.word, c.word) << c.id << " " << c.value;
        EXPECT_TRUE (readout.mix.isEmpty());
    }
}

TEST (DravenneKnob, MixTextShowsOnlyBelowFull)
{
    EXPECT_EQ (dvn::knobReadout ("space", 40.0f, true, 60.0f).mix, dvn::palette::dot + "60 %");
    // Spells out the bytes of the middle dot, so that the shared constant used in the line above
    // is checked too.
    EXPECT_EQ (dvn::knobReadout ("space", 40.0f, true, 99.0f).mix, juce::String::fromUTF8 (" \xc2\xb7 99 %"));
    // 99.5 already rounds to 100, so the text disappears here and never reads "100 %".
    EXPECT_TRUE (dvn::knobReadout ("space", 40.0f, true, 99.5f).mix.isEmpty());
    EXPECT_TRUE (dvn::knobReadout ("space", 40.0f, true, 100.0f).mix.isEmpty());
    EXPECT_TRUE (dvn::knobReadout ("comp", 40.0f, false, 10.0f).mix.isEmpty()) << "no ring, no mix text";
}

TEST (DravenneKnob, RingAndKnobAnswerInTheirOwnZones)
{
    KnobRig rig;
    ASSERT_NE (rig.knob.ring, nullptr);
    EXPECT_EQ (rig.knob.ring->getBounds(), juce::Rectangle<int> (15, 12, 110, 110)) << "concentric with the knob";
    EXPECT_EQ (rig.knob.slider.getBounds(), juce::Rectangle<int> (29, 26, 82, 82));

    // The centre is 70, 67 for both parts. The knob's radius is 41, so 40 px still hits it, while
    // 45 and 50 px land on the ring. At 53 px nothing answers, although the ring's square box
    // reaches out to 55.
    const auto centre = rig.centre();
    const struct
    {
        int distance;
        juce::Component* expected;
    } cases[] = { { 30, &rig.knob.slider }, { 40, &rig.knob.slider }, { 45, rig.knob.ring.get() },
                  { 50, rig.knob.ring.get() }, { 53, nullptr } };
    for (const auto& c : cases)
        for (const auto& direction : { juce::Point<int> (1, 0), juce::Point<int> (0, -1), juce::Point<int> (-1, 0) })
        {
            const auto point = centre + direction * c.distance;
            auto* hit = rig.knob.getComponentAt (point);
            EXPECT_EQ (hit, c.expected) << c.distance << " px from the centre";
        }
}

TEST (DravenneKnob, AKnobWithoutRingTakesItsWholeSquare)
{
    DravenneProcessor processor;
    // An empty mix id is what leaves the ring out.
    dvn::Knob output (processor.getParameterTree(), "output", "OUTPUT", dvn::palette::brass, 74, {}, false);
    output.setBounds (0, 0, 140, 112);
    output.setVisible (true);
    EXPECT_EQ (output.ring, nullptr);
    EXPECT_EQ (output.slider.getBounds(), juce::Rectangle<int> (33, 18, 74, 74));
    // This corner lies about 52 px from the centre, well outside the 37 px radius, and still
    // belongs to the slider. Without a ring there is no second zone to leave room for.
    EXPECT_EQ (output.getComponentAt (33, 18), &output.slider) << "the corner of its square";
    EXPECT_TRUE ((bool) output.slider.getProperties()["bipolar"]);
}

TEST (DravenneKnob, DragWheelAndDoubleClickEachInOneGesture)
{
    for (const bool onRing : { false, true })
    {
        KnobRig rig;
        const juce::String id = onRing ? "space_mix" : "space";
        // The cast gives both branches the common type juce::Slider, so that the conditional can
        // yield a reference.
        juce::Slider& target = onRing ? static_cast<juce::Slider&> (*rig.knob.ring) : rig.knob.slider;
        // Events go straight to the target and skip hit testing, so the centre works for the ring
        // too, although a real click there would reach the knob.
        const auto at = target.getLocalBounds().getCentre().toFloat();
        rig.set (id, 50.0f);

        {
            // Every movement has its own block and its own view, so the counts start from zero
            // each time.
            uitest::HostView view (rig.parameter (id));
            const auto down = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
            target.mouseDown (mouseAt (target, at, down));
            // Eleven steps of 5 px upwards make 55 px, a quarter of the 220 px travel, so the
            // value goes from 50 to about 75. Many steps must still count as one gesture.
            for (int i = 1; i <= 11; ++i)
                target.mouseDrag (mouseAt (target, at.translated (0.0f, -5.0f * (float) i), down, 1, at));
            target.mouseUp (mouseAt (target, at.translated (0.0f, -55.0f), {}, 1, at));
            expectOneGesture (view);
            EXPECT_NEAR (rig.real (id), 50.0f + 100.0f * 55.0f / 220.0f, 1.0f) << id << ": 220 px for the range";
        }
        {
            uitest::HostView view (rig.parameter (id));
            juce::MouseWheelDetails wheel {};
            wheel.deltaY = -0.1f;
            const float before = rig.real (id);
            target.mouseWheelMove (mouseAt (target, at), wheel);
            expectOneGesture (view);
            EXPECT_LT (rig.real (id), before) << id;
        }
        {
            // Moves the value to 30 before the view exists, so the double-click has a change to
            // make and this one is not counted.
            rig.set (id, 30.0f);
            uitest::HostView view (rig.parameter (id));
            target.mouseDoubleClick (mouseAt (target, at, {}, 2));
            expectOneGesture (view);
            // The default is normalised, and both ranges run from 0 to 100, hence the factor.
            EXPECT_FLOAT_EQ (rig.real (id), rig.parameter (id).getDefaultValue() * 100.0f) << id;
        }
    }
}

TEST (DravenneKnob, RingDoubleClickReturnsToFullMixAndCarriesItsNames)
{
    KnobRig rig;
    rig.set ("space_mix", 20.0f);
    // A point on the ring itself: its centre is 55, 55, so this one is 47 px straight above it.
    rig.knob.ring->mouseDoubleClick (mouseAt (*rig.knob.ring, { 55.0f, 8.0f }, {}, 2));
    EXPECT_FLOAT_EQ (rig.real ("space_mix"), 100.0f);
    EXPECT_EQ (rig.knob.ring->getTooltip(), "Mix: drag the ring (double-click = 100 %)");
    EXPECT_EQ (rig.knob.ring->getName(), "Space Mix");
    EXPECT_EQ (rig.knob.slider.getName(), "Space");
    EXPECT_TRUE (rig.knob.slider.getTooltip().isEmpty());
}

TEST (DravenneKnob, AnUnknownParameterStillTurnsWithoutNameOrDefault)
{
    DravenneProcessor processor;
    // Neither id exists in the tree. The ring is still made, because the mix id is not empty, but
    // it gets no tooltip.
    dvn::Knob knob (processor.getParameterTree(), "no_such", "X", dvn::palette::rust, 82, "no_mix", false);
    knob.setBounds (0, 0, 140, 136);
    EXPECT_TRUE (knob.slider.getName().isEmpty());
    ASSERT_NE (knob.ring, nullptr);
    EXPECT_TRUE (knob.ring->getTooltip().isEmpty());
    knob.slider.setValue (7.0);
    EXPECT_EQ (knob.slider.getValue(), 7.0);
}

TEST (DravenneKnob, PaintsValueArcsAndReadoutHeadless)
{
    KnobRig rig;
    rig.set ("space", 40.0f);
    rig.set ("space_mix", 60.0f);
    const auto image = cskl::test::snapshot (rig.knob);
    cskl::test::savePng (image, "dravenne-knob-space");

    const auto centre = rig.centre();
    // The pointer at 40 % of a 270-degree travel from 225 degrees, in cream.
    const float angle = juce::MathConstants<float>::pi * (1.25f + 1.5f * 0.4f);
    // The sample lies 0.6 * 0.32 * 82 = 15.7 px from the centre, at about 63, 53.
    const juce::Point<float> tip ((float) centre.x + 0.6f * 0.32f * 82.0f * std::sin (angle),
                                  (float) centre.y - 0.6f * 0.32f * 82.0f * std::cos (angle));
    EXPECT_TRUE (uitest::nearbyPixelNear (image, tip.toInt(), dvn::palette::cream, 40));
    // The readout row: teal nothing, but ink text and the brass mix both present.
    const juce::Rectangle<int> row (0, 2 * 8 + 18 + 82, 140, 20);
    // Counts pixels instead of comparing a picture, so differences in font rendering do not
    // matter. Brass appears in this row only because the mix is below full.
    EXPECT_GT (uitest::countNear (image, row, dvn::palette::ink, 30), 5);
    EXPECT_GT (uitest::countNear (image, row, dvn::palette::brass, 30), 5);
}
