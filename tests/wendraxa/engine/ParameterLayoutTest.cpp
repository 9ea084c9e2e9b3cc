/*
 * Checks the plug-in's parameter layout against a table of expected entries: position, ID, name,
 * range, default, label and text. Each test builds its own LayoutHost, so no value carries over
 * from one test to the next. The table test reads the defaults as built; the later tests cover the
 * skewed ranges, the way from value to text and back from typed text, and the split between the
 * sound a preset carries and the settings it leaves out. Positions and IDs are held together, so
 * moving an entry fails the table test even when nothing else about it changes.
 */
#include "LayoutHost.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using wnd::test::LayoutHost;

// The JUCE parameter class an entry must have. Whole means AudioParameterInt, whose range may
// start anywhere (the seed starts at 1), while a Choice counts its names from 0.
enum class Kind
{
    Float,
    Bool,
    Choice,
    Whole
};

// One expected entry. Start and end are compared for every kind, so a choice with six names runs
// from 0 to 5; the step is compared for Float rows alone.
struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    float start, end, step; // float and whole-number ranges
    float initial;          // plain value (index for a choice, 0/1 for a bool)
    const char* label;
    // What the parameter shows straight after construction, with its unit: a patience of 0.5 reads
    // "0.50 s".
    const char* initialText;
};

// The layout as the host lists it; entry positions are stored by the edit history and MIDI learn.
const Row kRows[] = {
    {"mix", "Mix", Kind::Float, 0, 100, 0.1f, 40, "%", "40 %"},
    {"memory", "Memory", Kind::Float, 10, 60, 1, 30, "s", "30 s"},
    {"patience", "Patience", Kind::Float, 0.25f, 4, 0.01f, 0.5f, "s", "0.50 s"},
    {"freeze", "Freeze", Kind::Bool, 0, 1, 1, 0, "", "Off"},
    {"forget", "Forget", Kind::Bool, 0, 1, 1, 0, "", "Off"},
    {"cheek", "Cheek", Kind::Float, 0, 100, 0.1f, 40, "%", "40 %"},
    {"shuffle", "Shuffle Weight", Kind::Float, 0, 100, 0.1f, 55, "%", "55 %"},
    {"reverse", "Reverse Weight", Kind::Float, 0, 100, 0.1f, 35, "%", "35 %"},
    {"reverseSnippets", "Reverse Snippets", Kind::Bool, 0, 1, 1, 1, "", "On"},
    {"reversePhrase", "Reverse Phrase", Kind::Bool, 0, 1, 1, 1, "", "On"},
    {"pitch", "Pitch Weight", Kind::Float, 0, 100, 0.1f, 40, "%", "40 %"},
    {"stretch", "Stretch Weight", Kind::Float, 0, 100, 0.1f, 20, "%", "20 %"},
    {"pitchThird", "Pitch Third", Kind::Bool, 0, 1, 1, 0, "", "Off"},
    {"pitchFifth", "Pitch Fifth", Kind::Bool, 0, 1, 1, 1, "", "On"},
    {"pitchOctaveUp", "Pitch Octave Up", Kind::Bool, 0, 1, 1, 1, "", "On"},
    {"pitchOctaveDown", "Pitch Octave Down", Kind::Bool, 0, 1, 1, 1, "", "On"},
    {"pitchMinor", "Scale", Kind::Choice, 0, 1, 1, 0, "", "Major"},
    {"stretchHalf", "Stretch Half Speed", Kind::Bool, 0, 1, 1, 1, "", "On"},
    {"stretchDouble", "Stretch Double Speed", Kind::Bool, 0, 1, 1, 1, "", "On"},
    {"stretchFree", "Stretch Free Speed", Kind::Bool, 0, 1, 1, 0, "", "Off"},
    {"shuffleOrder", "Shuffle Order", Kind::Bool, 0, 1, 1, 1, "", "On"},
    {"shuffleDrop", "Shuffle Drop", Kind::Bool, 0, 1, 1, 0, "", "Off"},
    {"shuffleDouble", "Shuffle Double", Kind::Bool, 0, 1, 1, 0, "", "Off"},
    {"shuffleKeepFirst", "Shuffle Keep First", Kind::Bool, 0, 1, 1, 0, "", "Off"},
    {"shape", "Shape Weight", Kind::Float, 0, 100, 0.1f, 25, "%", "25 %"},
    {"shapeFilter", "Shape Filter", Kind::Bool, 0, 1, 1, 1, "", "On"},
    {"shapeSwell", "Shape Swell", Kind::Bool, 0, 1, 1, 1, "", "On"},
    {"fog", "Fog", Kind::Float, 0, 100, 0.1f, 30, "%", "30 %"},
    {"chatter", "Chatter", Kind::Float, 0, 100, 0.1f, 25, "%", "25 %"},
    {"room", "Room", Kind::Float, 0.5f, 20, 0.1f, 4, "s", "4.0 s"},
    {"sync", "Sync", Kind::Bool, 0, 1, 1, 0, "", "Off"},
    {"patienceNote", "Patience (Sync)", Kind::Choice, 0, 5, 1, 2, "", "1/4"},
    {"seed", "Seed", Kind::Whole, 1, 999, 1, 1, "", "1"},
    {"voices", "Voices", Kind::Choice, 0, 2, 1, 0, "", "1"},
    {"randomSeed", "True Random", Kind::Bool, 0, 1, 1, 0, "", "Off"},
    {"halo", "Halo", Kind::Bool, 0, 1, 1, 0, "", "Off"},
    {"inputGain", "Input", Kind::Float, -24, 12, 0.1f, 0, "dB", "0.0 dB"},
    {"outputGain", "Output", Kind::Float, -24, 12, 0.1f, 0, "dB", "0.0 dB"},
    {"limit", "Limit", Kind::Bool, 0, 1, 1, 1, "", "On"},
    {"pauseOnStop", "Pause on Stop", Kind::Bool, 0, 1, 1, 0, "", "Off"},
    {"presetLevel", "Preset Level", Kind::Float, -12, 12, 0.1f, 0, "dB", "0.0 dB"},
};

TEST(WendraxaParameters, LayoutListsTheFortyOneParametersInOrder)
{
    LayoutHost host;
    const auto& list = host.getParameters();
    // Both counts are asserted before the loop because one index walks the list and the table
    // together; a table shorter than the list would be read past its end.
    ASSERT_EQ(list.size(), 41);
    ASSERT_EQ(std::size(kRows), 41u);

    for (int i = 0; i < list.size(); ++i)
    {
        const Row& row = kRows[i];
        SCOPED_TRACE(row.id);
        // The list hands out base-class pointers, but the ID and the range belong to
        // RangedAudioParameter. A null result ends the test before it is dereferenced.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(list[i]);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getParameterID(), row.id);
        EXPECT_EQ(parameter->getVersionHint(), 1);
        EXPECT_EQ(parameter->getName(100), row.name);
        EXPECT_EQ(parameter->getLabel(), row.label);
        EXPECT_EQ(parameter->getCurrentValueAsText(), row.initialText);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, row.start);
        EXPECT_FLOAT_EQ(range.end, row.end);
        // The tree's raw value is the plain one, not the 0 to 1 position: patienceNote gives 2
        // here, the index of "1/4", and memory gives 30.
        EXPECT_FLOAT_EQ(host.tree.getRawParameterValue(row.id)->load(), row.initial);
        switch (row.kind)
        {
            case Kind::Float:
                ASSERT_NE(dynamic_cast<juce::AudioParameterFloat*>(parameter), nullptr);
                EXPECT_FLOAT_EQ(range.interval, row.step);
                break;
            case Kind::Bool: EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(parameter), nullptr); break;
            case Kind::Choice: EXPECT_NE(dynamic_cast<juce::AudioParameterChoice*>(parameter), nullptr); break;
            case Kind::Whole: EXPECT_NE(dynamic_cast<juce::AudioParameterInt*>(parameter), nullptr); break;
        }
    }
}

TEST(WendraxaParameters, SkewsPutTheMiddleOfTheTravelWhereItBelongs)
{
    LayoutHost host;
    auto& patience = host.parameter("patience");
    // JUCE maps a position p to start + (end - start) * p^(1/skew). Putting 1 s in the middle
    // therefore needs ln 0.5 / ln((1 - 0.25) / 3.75) = ln 0.5 / ln 0.2 = 0.4307. If either end of
    // the range changes, the skew has to change with it or the middle moves.
    EXPECT_FLOAT_EQ(patience.convertFrom0to1(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(patience.getNormalisableRange().skew, 0.43067655f);

    auto& room = host.parameter("room");
    // The same sum with 3 s in the middle: (3 - 0.5) / 19.5 = 0.1282, and ln 0.5 / ln 0.1282 =
    // 0.3374.
    EXPECT_FLOAT_EQ(room.convertFrom0to1(0.5f), 3.0f);
    EXPECT_FLOAT_EQ(room.getNormalisableRange().skew, 0.3374418f);
    // The default of 4 s lies above the 3 s middle, so its position must be past one half.
    EXPECT_GT(room.getDefaultValue(), 0.5f);
}

TEST(WendraxaParameters, ValueTextsFollowEachStyle)
{
    struct Case
    {
        const char* id;
        float plain;
        const char* text;
    };
    // The cases sit on the edges of the styles: patience has two decimals below 1 s and one from
    // there on, and a gain gets a plus sign above zero but none at 0.0. Choices are given by
    // index, so patienceNote 4 is "1 bar".
    const Case cases[] = {
        {"shuffle", 40.5f, "40 %"}, // a half goes to the even neighbour
        {"shuffle", 41.5f, "42 %"},
        {"mix", 0.0f, "0 %"},
        {"mix", 100.0f, "100 %"},
        {"chatter", 33.3f, "33 %"},
        {"memory", 10.0f, "10 s"},
        {"memory", 60.0f, "60 s"},
        {"patience", 0.5f, "0.50 s"},
        {"patience", 0.99f, "0.99 s"},
        {"patience", 1.0f, "1.0 s"},
        {"patience", 2.4f, "2.4 s"},
        {"patience", 4.0f, "4.0 s"},
        {"room", 0.5f, "0.5 s"},
        {"room", 12.3f, "12.3 s"},
        {"inputGain", 0.0f, "0.0 dB"},
        {"inputGain", 0.1f, "+0.1 dB"},
        {"inputGain", -0.1f, "-0.1 dB"},
        {"inputGain", 1.5f, "+1.5 dB"},
        {"inputGain", -3.0f, "-3.0 dB"},
        {"outputGain", 12.0f, "+12.0 dB"},
        {"outputGain", -24.0f, "-24.0 dB"},
        {"presetLevel", -12.0f, "-12.0 dB"},
        {"freeze", 1.0f, "On"},
        {"limit", 0.0f, "Off"},
        {"pitchMinor", 1.0f, "Minor"},
        {"patienceNote", 0.0f, "1/16"},
        {"patienceNote", 4.0f, "1 bar"},
        {"patienceNote", 5.0f, "2 bars"},
        {"voices", 2.0f, "3"},
        {"seed", 999.0f, "999"},
        {"seed", 42.0f, "42"},
    };
    LayoutHost host;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.plain);
        // The host is shared by the cases, so each one sets its value before reading the text and
        // does not depend on the one before.
        host.setPlain(c.id, c.plain);
        EXPECT_EQ(host.parameter(c.id).getCurrentValueAsText(), c.text);
    }
}

TEST(WendraxaParameters, TypedTextIsReadAsItsLeadingNumber)
{
    struct Case
    {
        const char* id;
        const char* typed;
        float plain;
    };
    // The unit may be missing, as in "+3.5". Infinity is not held to the range the way 100 is for
    // room: for outputGain it gives the default 0, not the upper end 12.
    const Case cases[] = {
        {"shuffle", "55 %", 55.0f},
        {"patience", "1.25 s", 1.25f},
        {"inputGain", "-6 dB", -6.0f},
        {"inputGain", "+3.5", 3.5f},
        {"room", "100", 20.0f},  // held to the range
        {"cheek", "nan", 40.0f}, // a typed non-number gives the default, never NaN
        {"outputGain", "inf", 0.0f},
    };
    LayoutHost host;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << " typed " << c.typed);
        auto& parameter = host.parameter(c.id);
        // getValueForText answers with a position from 0 to 1; converting it back through the
        // range lets the table hold plain values.
        EXPECT_FLOAT_EQ(parameter.convertFrom0to1(parameter.getValueForText(c.typed)), c.plain);
    }
}

TEST(WendraxaParameters, PresetsCarryThirtyOneSoundParameters)
{
    LayoutHost host;
    const auto& carried = wnd::presets::carried();
    // Asserted, not just expected, because the fixed indices 0 and 30 below rely on it.
    ASSERT_EQ(carried.size(), 31);
    EXPECT_EQ(carried[0], "patience");
    EXPECT_EQ(carried[30], "presetLevel");

    const juce::StringArray neverCarried{"mix", "freeze", "forget", "sync", "seed", "randomSeed", "inputGain", "outputGain",
                                         "limit", "pauseOnStop"};
    for (const auto& id : carried)
    {
        EXPECT_NE(host.tree.getParameter(id), nullptr) << id;
        EXPECT_FALSE(neverCarried.contains(id)) << id;
    }
    // No ID twice, and together with the ten never carried they make the whole layout.
    EXPECT_EQ(std::set<juce::String>(carried.begin(), carried.end()).size(), 31u);
    // The IDs are distinct, exist in the tree and avoid the other ten, so 31 + 10 = 41 leaves no
    // parameter outside both lists. A new parameter has to be carried or be named among the
    // exceptions, and the counts here change with it.
    EXPECT_EQ(carried.size() + neverCarried.size(), host.getParameters().size());
    EXPECT_EQ(&carried, &wnd::presets::carried()); // one shared list

    // The order matters because patienceNote stores an index into these names: its default 2 means
    // "1/4".
    EXPECT_EQ(wnd::noteNames(), juce::StringArray({"1/16", "1/8", "1/4", "1/2", "1 bar", "2 bars"}));
}

} // namespace
