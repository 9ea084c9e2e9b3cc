// What the host sees of the parameters and the plug-in: order, identity, ranges,
// defaults, texts, groups, latency, tail and bus layouts.
#include "BrevinoxRig.h"

#include <gtest/gtest.h>

#include <cmath>

using brevinox_test::Rig;

namespace
{
    // Which JUCE parameter class is expected, checked by cast, since the range alone cannot tell a
    // switch from a two-way choice: both run from 0 to 1 in steps of 1.
    enum class Kind { floating, boolean, choice };

    // Rows fill this by position, so the field order matters. Range and default are in real units,
    // a step of 0 means no snapping, and a skew of 1 means linear travel.
    struct Expected
    {
        juce::String id, name;
        Kind kind;
        float start, end, step, skew, defaultValue;
        juce::String label;
    };

    // The list order is the host's parameter order: 13 per deck, Deck A first, then 9 shared ones,
    // 35 in all.
    std::vector<Expected> expectedLayout()
    {
        std::vector<Expected> list;

        for (const juce::String letter : { "a", "b" })
        {
            // The decks differ only in the defaults of delay (0 against 18 ms) and rate (0.5
            // against 0.8 Hz).
            const bool a = letter == "a";
            const juce::String p = a ? "A " : "B ";
            auto id = [&] (const char* suffix) { return letter + "_" + suffix; };
            // A skew is ln 0.5 / ln((mid - start) / (end - start)). Here the middle of the travel
            // is 20 ms, so ln 0.5 / ln(20 / 120) = 0.38685.
            list.push_back ({ id ("delay"), p + "Delay", Kind::floating, 0, 120, 0.01f, 0.3868528f, a ? 0.0f : 18.0f, "ms" });
            list.push_back ({ id ("rate"), p + "Osc Rate", Kind::floating, 0, 3, 0.001f, 0.43067655f, a ? 0.5f : 0.8f, "Hz" });
            list.push_back ({ id ("depth"), p + "Osc Depth", Kind::floating, 0, 20, 0.001f, 0.36536813f, 0, "ms" });
            list.push_back ({ id ("wow"), p + "Wow", Kind::floating, 0, 100, 0.1f, 1, 0, "%" });
            list.push_back ({ id ("flutter"), p + "Flutter", Kind::floating, 0, 100, 0.1f, 1, 0, "%" });
            list.push_back ({ id ("drive"), p + "Drive", Kind::floating, 0, 100, 0.1f, 1, 0, "%" });
            list.push_back ({ id ("lowcut"), p + "Low Cut", Kind::floating, 20, 600, 1, 0.34989735f, 20, "Hz" });
            list.push_back ({ id ("highcut"), p + "High Cut", Kind::floating, 2000, 20000, 10, 0.63092977f, 20000, "Hz" });
            // The skew exceeds 1 because the mid value, -12 dB, lies above the centre of the
            // range: ln 0.5 / ln(48 / 66) = 2.1766.
            list.push_back ({ id ("level"), p + "Level", Kind::floating, -60, 6, 0.1f, 2.1766026f, 0, "dB" });
            list.push_back ({ id ("pan"), p + "Pan", Kind::floating, -100, 100, 1, 1, 0, "" });
            list.push_back ({ id ("invert"), p + "Phase Invert", Kind::boolean, 0, 1, 1, 1, 0, "" });
            list.push_back ({ id ("mute"), p + "Mute", Kind::boolean, 0, 1, 1, 1, 0, "" });
            list.push_back ({ id ("shape"), p + "Osc Shape", Kind::choice, 0, 2, 1, 1, 0, "" });
        }

        list.push_back ({ "mode", "Mode", Kind::choice, 0, 1, 1, 1, 0, "" });
        list.push_back ({ "varispeed", "Delay (Easy)", Kind::floating, 0, 40, 0.01f, 0.5757166f, 18, "ms" });
        list.push_back ({ "movement", "Movement", Kind::floating, 0, 100, 0.1f, 1, 40, "%" });
        list.push_back ({ "rate_trim", "Movement Rate Trim", Kind::floating, -1, 1, 0, 1, 0, "" });
        list.push_back ({ "depth_trim", "Movement Depth Trim", Kind::floating, -1, 1, 0, 1, 0, "" });
        list.push_back ({ "wow_trim", "Movement Wow Trim", Kind::floating, -100, 100, 0.1f, 1, 0, "" });
        list.push_back ({ "flutter_trim", "Movement Flutter Trim", Kind::floating, -100, 100, 0.1f, 1, 0, "" });
        list.push_back ({ "spread", "Stereo Spread", Kind::floating, 0, 100, 0.1f, 1, 0, "%" });
        list.push_back ({ "output", "Output", Kind::floating, -24, 12, 0.1f, 1, 0, "dB" });
        return list;
    }

    // Formats a value without setting the parameter, so the order of the rows has no effect.
    // getText takes a normalised value, hence the conversion, which also snaps to the parameter's
    // step.
    juce::String textOf (Rig& rig, const juce::String& id, float realValue)
    {
        auto& p = rig.parameter (id);
        return p.getText (p.convertTo0to1 (realValue), 100);
    }
}

TEST (BrevinoxParameters, ThirtyFiveInOrderWithTheirIdentityRangeAndDefault)
{
    Rig rig;
    const auto expected = expectedLayout();
    const auto& parameters = rig.processor.getParameters();
    // Both counts are asserted first because the loop below indexes the two lists side by side.
    ASSERT_EQ (parameters.size(), 35);
    ASSERT_EQ (expected.size(), 35u);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (e.id.toStdString());
        EXPECT_EQ (p->paramID, e.id);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), e.label);
        // JUCE uses the version hint when it orders Audio Unit parameters, so changing it can
        // disturb existing sessions there.
        EXPECT_EQ (p->getVersionHint(), 1);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.start);
        EXPECT_FLOAT_EQ (range.end, e.end);
        EXPECT_FLOAT_EQ (range.interval, e.step);
        EXPECT_NEAR (range.skew, e.skew, 1e-6f);
        EXPECT_FALSE (range.symmetricSkew);
        // getDefaultValue is normalised, so it is converted back before it is compared in real
        // units.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), e.defaultValue);

        switch (e.kind)
        {
            case Kind::floating: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr); break;
            case Kind::boolean: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr); break;
            case Kind::choice: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr); break;
        }
    }
}

// Checks the skews by their effect. For b_delay, 0.5^(1 / 0.38685) is 1/6, and 1/6 of 120 ms is 20
// ms. The tolerance is 0.1 % of the value plus 0.001, about 0.021 for that row and 8 for the 8000
// Hz one.
TEST (BrevinoxParameters, MidTravelOfTheSkewedControls)
{
    const struct { const char* id; float midValue; } rows[] = {
        { "b_delay", 20.0f }, { "b_rate", 0.6f }, { "b_depth", 3.0f }, { "b_lowcut", 100.0f },
        { "b_highcut", 8000.0f }, { "b_level", -12.0f }, { "varispeed", 12.0f },
    };
    Rig rig;

    for (const auto& row : rows)
        EXPECT_NEAR (rig.parameter (row.id).getNormalisableRange().convertFrom0to1 (0.5f), row.midValue, std::abs (row.midValue) * 1e-3f + 1e-3f) << row.id;
}

TEST (BrevinoxParameters, GroupsAndTheirSeparator)
{
    Rig rig;
    // The first getParameterTree returns an object whose processor member leads to the
    // AudioProcessor, and the second call, made on that, returns the group tree. Passing false
    // lists direct subgroups only.
    const auto& groups = rig.processor.getParameterTree().processor.getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), 3);

    const struct { const char* id; const char* name; int size; const char* first; } rows[] = {
        { "decka", "Deck A (Signal)", 13, "a_delay" },
        { "deckb", "Deck B (Double)", 13, "b_delay" },
        { "easy", "Easy", 7, "mode" },
    };

    // The sizes add up to 33 of the 35 parameters, so two are not direct members of any of these
    // groups.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (groups[i]->getID(), rows[i].id);
        EXPECT_EQ (groups[i]->getName(), rows[i].name);
        EXPECT_EQ (groups[i]->getSeparator(), " | ");
        const auto members = groups[i]->getParameters (false);
        ASSERT_EQ (members.size(), rows[i].size);
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (members[0])->paramID, rows[i].first);
    }
}

TEST (BrevinoxParameters, ValueTextsAtTheirEdges)
{
    // The rows sit on both sides of each change of format: -59.9 dB still reads as -inf but -59.8
    // does not, and delay drops from two decimals to one at 10 ms. Spread shows 12.5 as 12, not
    // 13.
    const struct { const char* id; float value; const char* text; } rows[] = {
        { "a_level", -60.0f, "-inf" },      { "a_level", -59.9f, "-inf" },   { "a_level", -59.8f, "-59.8 dB" },
        { "output", -24.0f, "-24.0 dB" },   { "output", 0.0f, "0.0 dB" },    { "b_pan", 0.0f, "C" },
        { "b_pan", -37.0f, "L37" },         { "b_pan", 100.0f, "R100" },     { "b_delay", 9.99f, "9.99 ms" },
        { "b_delay", 10.0f, "10.0 ms" },    { "a_rate", 0.5f, "0.50 Hz" },   { "a_rate", 1.2f, "1.2 Hz" },
        { "b_highcut", 20000.0f, "20.0 kHz" }, { "b_highcut", 8000.0f, "8.00 kHz" }, { "b_lowcut", 100.0f, "100 Hz" },
        { "movement", 40.0f, "40 %" },      { "spread", 12.5f, "12 %" },     { "mode", 1.0f, "Pro" },
        { "b_shape", 2.0f, "Random" },      { "varispeed", 18.0f, "18.0 ms" },
    };
    Rig rig;

    for (const auto& row : rows)
        EXPECT_EQ (textOf (rig, row.id, row.value), row.text) << row.id << " at " << row.value;
}

// One value is tried past an upper end and one past a lower end.
TEST (BrevinoxParameters, ValuesOutsideARangeAreLimitedByTheParameter)
{
    Rig rig;
    rig.set ("b_delay", 500.0f);
    rig.set ("output", -100.0f);
    EXPECT_FLOAT_EQ (rig.value ("b_delay"), 120.0f);
    EXPECT_FLOAT_EQ (rig.value ("output"), -24.0f);
}

TEST (BrevinoxProcessorInfo, NameLatencyTailAndMidi)
{
    Rig rig;
    EXPECT_EQ (rig.processor.getName(), "Brevinox");
    // The latency is already reported before any prepare. It is asked again after preparing at
    // 44.1 kHz because it is a fixed count of samples that must not scale with the rate.
    EXPECT_EQ (rig.processor.getLatencySamples(), 23);
    EXPECT_DOUBLE_EQ (rig.processor.getTailLengthSeconds(), 0.2);
    EXPECT_FALSE (rig.processor.acceptsMidi());
    EXPECT_FALSE (rig.processor.producesMidi());
    EXPECT_FALSE (rig.processor.isMidiEffect());
    EXPECT_TRUE (rig.processor.hasEditor());

    ASSERT_TRUE (rig.prepare (2, 2, 44100.0, 256));
    EXPECT_EQ (rig.processor.getLatencySamples(), 23);
}

// Input may be mono or stereo and output must be at least as wide, up to stereo. A disabled bus on
// either side is refused, as is anything wider than stereo.
TEST (BrevinoxProcessorInfo, AcceptedAndRefusedBusLayouts)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto off = juce::AudioChannelSet::disabled();
    const struct { juce::AudioChannelSet in, out; bool accepted; } rows[] = {
        { mono, stereo, true },  { stereo, stereo, true }, { mono, mono, true },
        { stereo, mono, false }, { off, stereo, false },   { off, mono, false },
        { stereo, off, false },  { juce::AudioChannelSet::create5point1(), stereo, false },
        { stereo, juce::AudioChannelSet::quadraphonic(), false },
    };
    Rig rig;

    for (const auto& row : rows)
    {
        // One bus per direction, as the processor has; JUCE refuses a layout whose bus counts
        // differ. The check only asks and does not apply the layout, so one rig serves every row.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (row.in);
        layout.outputBuses.add (row.out);
        EXPECT_EQ (rig.processor.checkBusesLayoutSupported (layout), row.accepted)
            << row.in.getDescription() << " -> " << row.out.getDescription();
    }
}
