// The host-visible parameter set: order, identity, ranges, defaults and texts.
#include "tapedeck/widgets/ShapeNames.h"
#include "trevassa/Parameters.h"
#include "trevassa/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The expected kind decides which JUCE class the parameter must be castable to and which of
    // the range checks run on it.
    enum class Kind { floating, boolean, choice };

    // One row of the expected table. Id, name and label are compared for each row, but the numbers
    // depend on the kind: a floating row uses them all, a choice only its end, and a boolean none,
    // because its default is compared with a literal 0.
    struct Expected
    {
        juce::String id;
        juce::String name;
        Kind kind;
        float start, end, step, skew, defaultValue;
        juce::String label;
    };

    // Takes all values in real units, not in the 0 to 1 scale that hosts see. A step of 0 means a
    // continuous range without snapping, and a skew of 1 means a linear one. The label defaults to
    // empty and is still compared, so a parameter that gains a unit needs it here too.
    Expected floating (const juce::String& id, const juce::String& name, float start, float end, float step,
                       float skew, float defaultValue, const juce::String& label = {})
    {
        return { id, name, Kind::floating, start, end, step, skew, defaultValue, label };
    }

    Expected boolean (const juce::String& id, const juce::String& name)
    {
        return { id, name, Kind::boolean, 0, 1, 1, 1, 0, {} };
    }

    // A choice is stored as an index, so its range ends at one less than the number of entries: 3
    // shapes give 0 to 2.
    Expected choice (const juce::String& id, const juce::String& name, int numChoices)
    {
        return { id, name, Kind::choice, 0, (float) (numChoices - 1), 1, 1, 0, {} };
    }

    // Appends the 13 rows of one deck. The order of the calls is part of the expectation, because
    // the test pairs rows and parameters by index: moving a line here moves the place at which a
    // host must find that parameter. Only delay, rate and pan have defaults that differ between
    // the decks.
    void addDeck (std::vector<Expected>& list, const juce::String& letter, float delay, float rate, float pan)
    {
        const juce::String prefix = letter == "l" ? "L " : "R ";
        auto id = [&] (const char* suffix) { return letter + "_" + suffix; };
        // The skew places a chosen value at mid travel: ln(0.5) / ln((middle - start) / (end -
        // start)). With 20 ms in the middle of 0 to 120 this is ln(0.5) / ln(1/6), about 0.38685.
        // KnobsAtMidTravelReadTheirMidValues checks the same relation from the other side.
        list.push_back (floating (id ("delay"), prefix + "Delay", 0, 120, 0.01f, 0.386852801f, delay, "ms"));
        list.push_back (floating (id ("rate"), prefix + "Osc Rate", 0, 3, 0.001f, 0.43067655f, rate, "Hz"));
        list.push_back (floating (id ("depth"), prefix + "Osc Depth", 0, 20, 0.001f, 0.365368128f, 0, "ms"));
        list.push_back (floating (id ("wow"), prefix + "Wow", 0, 100, 0.1f, 1, 0, "%"));
        list.push_back (floating (id ("flutter"), prefix + "Flutter", 0, 100, 0.1f, 1, 0, "%"));
        list.push_back (floating (id ("drive"), prefix + "Drive", 0, 100, 0.1f, 1, 0, "%"));
        list.push_back (floating (id ("lowcut"), prefix + "Low Cut", 20, 600, 1, 0.349897355f, 20, "Hz"));
        list.push_back (floating (id ("highcut"), prefix + "High Cut", 2000, 20000, 10, 0.630929768f, 20000, "Hz"));
        list.push_back (floating (id ("level"), prefix + "Level", -60, 6, 0.1f, 2.1766026f, 0, "dB"));
        list.push_back (floating (id ("pan"), prefix + "Pan", -100, 100, 1, 1, pan, ""));
        list.push_back (boolean (id ("invert"), prefix + "Phase Invert"));
        list.push_back (boolean (id ("mute"), prefix + "Mute"));
        list.push_back (choice (id ("shape"), prefix + "Osc Shape", 3));
    }

    // Builds the whole table in host order: 13 rows for the left deck, 4 for the signal, 13 for
    // the right deck and 14 from "mode" to "output", 44 together. A new parameter needs its row at
    // the matching place, and the counts asserted in the tests have to change with it.
    std::vector<Expected> expectedLayout()
    {
        std::vector<Expected> list;
        addDeck (list, "l", 18, 0.8f, -100);
        list.push_back (floating ("s_drive", "Signal Drive", 0, 100, 0.1f, 1, 0, "%"));
        list.push_back (floating ("s_level", "Signal Level", -60, 6, 0.1f, 2.1766026f, 0, "dB"));
        list.push_back (boolean ("s_invert", "Signal Phase Invert"));
        list.push_back (boolean ("s_mute", "Signal Mute"));
        addDeck (list, "r", 23, 1.05f, 100);
        list.push_back (choice ("mode", "Mode", 2));
        list.push_back (floating ("varispeed", "Delay (Easy)", 0, 40, 0.01f, 0.575716615f, 18, "ms"));
        list.push_back (floating ("movement", "Movement", 0, 100, 0.1f, 1, 40, "%"));
        list.push_back (floating ("offset", "Offset L/R", 0, 100, 0.1f, 1, 50, "%"));
        // From here to "r_flutter_trim" the rows have step 0 and no label, so these values are
        // neither snapped nor given a unit.
        list.push_back (floating ("rate_trim", "Movement Rate Trim", -1, 1, 0, 1, 0));
        list.push_back (floating ("depth_trim", "Movement Depth Trim", -1, 1, 0, 1, 0));
        list.push_back (floating ("wow_trim", "Movement Wow Trim", -100, 100, 0, 1, 0));
        list.push_back (floating ("flutter_trim", "Movement Flutter Trim", -100, 100, 0, 1, 0));
        list.push_back (floating ("r_delay_trim", "R Delay Trim", -120, 120, 0, 1, 0));
        list.push_back (floating ("r_rate_trim", "R Rate Trim", -2, 2, 0, 1, 0));
        list.push_back (floating ("r_depth_trim", "R Depth Trim", -2, 2, 0, 1, 0));
        list.push_back (floating ("r_wow_trim", "R Wow Trim", -200, 200, 0, 1, 0));
        list.push_back (floating ("r_flutter_trim", "R Flutter Trim", -200, 200, 0, 1, 0));
        list.push_back (floating ("output", "Output", -24, 12, 0.1f, 1, 0, "dB"));
        return list;
    }

    // Returns the ranged type, which the callers need to convert between real and normalised
    // values. The id is added to the failure message, since many tests look parameters up in a
    // loop.
    juce::RangedAudioParameter& parameter (TrevassaProcessor& processor, const juce::String& id)
    {
        auto* p = processor.getParameterTree().getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // getText expects a normalised value, so the real one is converted first and the parameter
    // converts it back before formatting. The text therefore belongs to the value as the
    // parameter's range represents it.
    juce::String textFor (TrevassaProcessor& processor, const juce::String& id, float value)
    {
        auto& p = parameter (processor, id);
        return p.getText (p.convertTo0to1 (value), 0);
    }
}

TEST (TrevassaParameters, LayoutMatchesTheTableInOrder)
{
    TrevassaProcessor processor;
    // Defaults, not program 0's values, are under test here.
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (p->getDefaultValue());

    const auto expected = expectedLayout();
    const auto& actual = processor.getParameters();
    // Both sizes are asserted before the loop because it uses the index of one list to read the
    // other.
    ASSERT_EQ (expected.size(), 44u);
    ASSERT_EQ (actual.size(), 44);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.id.toStdString());
        // The processor's list holds base class pointers that offer neither an id nor a range. The
        // assertion after the cast ends the test before a null result is used.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (actual[(int) i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->paramID, e.id);
        // The argument is a maximum length. The names in the table are far shorter than 100
        // characters, so they are compared uncut.
        EXPECT_EQ (ranged->getName (100), e.name);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_EQ (ranged->getLabel(), e.label);

        const auto& range = ranged->getNormalisableRange();
        // A parameter reports its default normalised, so it goes back through the range before it
        // is compared. For "l_delay", 18 ms is stored as (18 / 120) ^ 0.38685, about 0.48.
        const float defaultValue = range.convertFrom0to1 (ranged->getDefaultValue());

        switch (e.kind)
        {
            case Kind::floating:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
                EXPECT_FLOAT_EQ (range.start, e.start);
                EXPECT_FLOAT_EQ (range.end, e.end);
                EXPECT_FLOAT_EQ (range.interval, e.step);
                // The skew is compared exactly, while start, end and step may differ by a few
                // units in the last place. The literals in the table therefore need enough digits
                // to give the very same float; nine significant digits always suffice.
                EXPECT_EQ (range.skew, e.skew);
                EXPECT_FALSE (range.symmetricSkew);
                EXPECT_FLOAT_EQ (defaultValue, e.defaultValue);
                // The raw value is in real units and is what the parameter currently holds, not
                // its default. It matches here because the loop at the top of the test set each
                // parameter to its default.
                EXPECT_FLOAT_EQ (processor.getParameterTree().getRawParameterValue (e.id)->load(), e.defaultValue);
                break;
            case Kind::boolean:
                ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr);
                EXPECT_EQ (defaultValue, 0.0f);
                break;
            case Kind::choice:
                ASSERT_NE (dynamic_cast<juce::AudioParameterChoice*> (ranged), nullptr);
                EXPECT_EQ (defaultValue, 0.0f);
                EXPECT_EQ (range.end, e.end);
                break;
        }
    }

    // The cast to a reference throws if the parameter is of another class, so no null check is
    // needed.
    auto& shape = dynamic_cast<juce::AudioParameterChoice&> (parameter (processor, "r_shape"));
    EXPECT_EQ (shape.choices, juce::StringArray ({ "Sine", "Triangle", "Random" }));
    // Both decks take the selector's own list.
    for (const char* id : { "l_shape", "r_shape" })
        EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameter (processor, id)).choices, shapeNames()) << id;
    auto& mode = dynamic_cast<juce::AudioParameterChoice&> (parameter (processor, "mode"));
    EXPECT_EQ (mode.choices, juce::StringArray ({ "Easy", "Pro" }));
}

TEST (TrevassaParameters, GroupsJoinTheirNamesWithABar)
{
    TrevassaProcessor processor;
    // The two calls of the same name reach different things. The first gives the value tree state;
    // its processor member is typed as the JUCE base class, so the second call finds the base's
    // own method, which returns the tree of parameter groups.
    const auto& tree = processor.getParameterTree().processor.getParameterTree();
    // False keeps the search to direct children, so a group nested in another one would not be
    // counted.
    const auto groups = tree.getSubgroups (false);
    ASSERT_EQ (groups.size(), 4);

    const char* ids[] = { "tapel", "signal", "taper", "easy" };
    const char* names[] = { "Tape L", "Signal", "Tape R", "Easy" };
    // The sizes add up to 43; with the ungrouped "output" that makes the 44 parameters of the
    // layout.
    const int sizes[] = { 13, 4, 13, 13 };

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (groups[i]->getID(), ids[i]);
        EXPECT_EQ (groups[i]->getName(), names[i]);
        EXPECT_EQ (groups[i]->getSeparator(), " | ");
        EXPECT_EQ (groups[i]->getParameters (false).size(), sizes[i]);
    }

    // "output" stands outside every group, last.
    const auto topLevel = tree.getParameters (false);
    ASSERT_EQ (topLevel.size(), 1);
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (topLevel[0])->paramID, "output");
}

TEST (TrevassaParameters, ValueTextsFollowTheirUnits)
{
    using TextFunction = juce::String (*) (float, int);
    // A plain function pointer lets the formatters run without a processor or a range, so values
    // reach them exactly as written.
    struct Row { TextFunction text; float value; const char* expected; };
    // Most values sit beside a change of format. Times and slow rates drop from two decimals to
    // one as they grow, as 9.5 gives "9.50 ms" and 10 gives "10.0 ms". Halves such as 12.5 and
    // 13.5 are exact in binary, so they are true ties and show the rounding rule: 12 and 14.
    const Row rows[] = {
        // decibels, "-inf" at the bottom of a gain range
        { decibelText, -60.0f, "-inf" }, { decibelText, -59.9f, "-inf" }, { decibelText, -59.8f, "-59.8 dB" },
        { decibelText, 0.0f, "0.0 dB" }, { decibelText, 6.0f, "6.0 dB" }, { decibelText, -24.0f, "-24.0 dB" },
        // frequency: kilohertz from 1000 Hz up, 1000 included
        { frequencyText, 20.0f, "20 Hz" }, { frequencyText, 999.0f, "999 Hz" }, { frequencyText, 999.4f, "999 Hz" },
        { frequencyText, 1000.0f, "1.00 kHz" }, { frequencyText, 8000.0f, "8.00 kHz" }, { frequencyText, 9990.0f, "9.99 kHz" },
        { frequencyText, 10000.0f, "10.0 kHz" }, { frequencyText, 20000.0f, "20.0 kHz" },
        // milliseconds
        { millisecondText, 0.0f, "0.00 ms" }, { millisecondText, 9.5f, "9.50 ms" }, { millisecondText, 10.0f, "10.0 ms" },
        { millisecondText, 18.0f, "18.0 ms" },
        // slow rate: 1.05 in single precision lies just below 1.05
        { hzAttr, 0.8f, "0.80 Hz" }, { hzAttr, 1.05f, "1.0 Hz" }, { hzAttr, 3.0f, "3.0 Hz" },
        // pan, ties to even
        { panAttr, 0.0f, "C" }, { panAttr, 0.4f, "C" }, { panAttr, 0.5f, "C" }, { panAttr, -0.5f, "C" },
        { panAttr, 1.5f, "R2" }, { panAttr, -100.0f, "L100" }, { panAttr, 100.0f, "R100" },
        // percent, ties to even
        { percentText, 40.0f, "40 %" }, { percentText, 12.5f, "12 %" }, { percentText, 13.5f, "14 %" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (row.text (row.value, 0), row.expected) << row.value;
}

TEST (TrevassaParameters, EachParameterShowsItsOwnText)
{
    TrevassaProcessor processor;

    // These rows check which formatter each parameter is wired to, whereas the previous test
    // checks the formatters themselves.
    struct Row { const char* id; float value; const char* text; };
    // "rate_trim" shows the framework's own text for a continuous range: with step 0 there is no
    // step to derive the precision from, so seven decimals are printed.
    const Row rows[] = {
        { "l_delay", 9.5f, "9.50 ms" }, { "r_delay", 23.0f, "23.0 ms" }, { "varispeed", 18.0f, "18.0 ms" },
        { "l_depth", 3.0f, "3.00 ms" }, { "r_rate", 0.8f, "0.80 Hz" }, { "l_rate", 3.0f, "3.0 Hz" },
        { "l_wow", 12.5f, "12 %" }, { "r_flutter", 13.5f, "14 %" }, { "l_drive", 100.0f, "100 %" },
        { "s_drive", 40.0f, "40 %" }, { "movement", 40.0f, "40 %" }, { "offset", 50.0f, "50 %" },
        { "l_lowcut", 20.0f, "20 Hz" }, { "r_lowcut", 600.0f, "600 Hz" }, { "l_highcut", 2000.0f, "2.00 kHz" },
        { "r_highcut", 20000.0f, "20.0 kHz" },
        { "l_level", -60.0f, "-inf" }, { "r_level", -59.9f, "-inf" }, { "s_level", -59.8f, "-59.8 dB" },
        { "output", -24.0f, "-24.0 dB" }, { "output", 12.0f, "12.0 dB" },
        { "l_pan", -100.0f, "L100" }, { "r_pan", 37.0f, "R37" }, { "r_pan", 0.0f, "C" },
        // framework texts
        { "l_shape", 2.0f, "Random" }, { "mode", 1.0f, "Pro" }, { "l_mute", 1.0f, "On" }, { "s_invert", 0.0f, "Off" },
        { "rate_trim", 0.25f, "0.2500000" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (textFor (processor, row.id, row.value), row.text) << row.id << " at " << row.value;
}

TEST (TrevassaParameters, KnobsAtMidTravelReadTheirMidValues)
{
    TrevassaProcessor processor;

    struct Row { const char* id; float middle; };
    // The middle value follows from start + (end - start) * 0.5 ^ (1 / skew). For a level this is
    // -60 + 66 * 0.7273, which gives -12 dB.
    const Row rows[] = { { "l_delay", 20.0f }, { "r_rate", 0.6f }, { "l_depth", 3.0f }, { "r_lowcut", 100.0f },
                         { "l_highcut", 8000.0f }, { "l_level", -12.0f }, { "s_level", -12.0f }, { "varispeed", 12.0f } };

    for (const auto& row : rows)
    {
        auto& p = parameter (processor, row.id);
        // The converted value is snapped to the parameter's step, so one step is the tolerance: 10
        // Hz for the high cut but 0.01 ms for the delay.
        const float step = p.getNormalisableRange().interval;
        EXPECT_NEAR (p.convertFrom0to1 (0.5f), row.middle, step) << row.id;
    }
}

TEST (TrevassaParameters, TypedTextIsReadAsAFiniteNumberInRange)
{
    TrevassaProcessor processor;

    struct Row { const char* id; const char* text; float value; };
    // Numbers outside the range are limited to it, so "500" becomes 120 ms, and the infinities go
    // to the ends of the range. "nan" is the case that yields the default, 18 ms for "l_delay".
    const Row rows[] = {
        { "l_delay", "25 ms", 25.0f }, { "l_delay", "500", 120.0f }, { "l_delay", "nan", 18.0f },
        { "output", "-inf", -24.0f }, { "output", "inf", 12.0f }, { "r_pan", "-30", -30.0f }, { "rate_trim", "0.25", 0.25f },
        { "wow_trim", "nan", 0.0f },
        // Regression: text holding no number used to read as the default (a pan typed "C" went
        // to L100, "abc" in a delay to 18 ms); the framework reads it as 0, limited to the range.
        { "l_pan", "C", 0.0f }, { "l_delay", "abc", 0.0f }, { "l_lowcut", "", 20.0f }, { "l_level", "off", 0.0f },
    };

    for (const auto& row : rows)
    {
        auto& p = parameter (processor, row.id);
        const float normalised = p.getValueForText (row.text);
        // Finiteness is asserted first, so that a NaN never enters the range conversion below.
        ASSERT_TRUE (std::isfinite (normalised)) << row.id << " " << row.text;
        EXPECT_NEAR (p.convertFrom0to1 (normalised), row.value, 1.0e-4f) << row.id << " " << row.text;
    }
}

// A host shows "-inf" at the bottom of a level; typed back in, it must not jump to 0 dB.
TEST (TrevassaParameters, MinusInfTextOfALevelReadsBackAsItsBottom)
{
    TrevassaProcessor processor;

    for (const char* id : { "l_level", "s_level", "r_level" })
    {
        auto& p = parameter (processor, id);
        // This zero and the one compared below are normalised positions: the bottom of the range,
        // -60 dB, and not 0 dB.
        p.setValueNotifyingHost (0.0f);
        const auto text = p.getCurrentValueAsText();
        ASSERT_EQ (text, "-inf") << id;
        EXPECT_EQ (p.getValueForText (text), 0.0f) << id;
    }
}
