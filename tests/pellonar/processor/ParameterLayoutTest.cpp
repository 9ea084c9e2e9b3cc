/*
 * Pins down the parameter list that a host sees: order, ids, names, types, ranges, defaults and
 * choice texts. kRows is the reference table, and the layout test walks it beside the processor's
 * own list, index by index. The typed-text test uses the same table for its ranges and defaults.
 * The remaining tests cover the glide time's curve, the raw value handles and the switch id of
 * each module. A deliberate change to a parameter has to be made in the table too, and in the
 * choice lists if its texts change.
 */
#include "ProcessorForTests.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// One expected parameter. start, end and initial are plain values, not the normalised 0 to 1 a
// host works with. For a choice they are list indices, so end is the number of texts minus one:
// echoTime has ten texts and ends at 9.
struct Row
{
    const char* id;
    const char* name;
    char kind; // b switch, f float, c choice, i whole number
    float start, end, initial;
};

// The host's view of every parameter, in host order.
constexpr Row kRows[] = {
    {"tapeOn", "Tape on", 'b', 0, 1, 1},
    {"squashOn", "Squash on", 'b', 0, 1, 1},
    {"phaseOn", "Phase on", 'b', 0, 1, 1},
    {"filterOn", "Filter on", 'b', 0, 1, 0},
    {"echoOn", "Echo on", 'b', 0, 1, 1},
    {"spaceOn", "Space on", 'b', 0, 1, 1},
    {"panOn", "Pan on", 'b', 0, 1, 1},
    {"rotorOn", "Rotor on", 'b', 0, 1, 0},
    {"tapeDrive", "Tape drive", 'f', 0, 1, 0.35f},
    {"tapeWear", "Tape wow", 'f', 0, 1, 0.3f},
    {"tapeAge", "Tape age", 'c', 0, 2, 1},
    {"squashAmount", "Squash", 'f', 0, 1, 0.4f},
    {"squashPump", "Squash pump", 'f', 0, 1, 0.4f},
    {"squashType", "Squash kind", 'c', 0, 2, 1},
    {"phaseDepth", "Phase depth", 'f', 0, 1, 0.5f},
    {"phaseRate", "Phase rate", 'c', 0, 7, 3},
    {"phaseType", "Phase type", 'c', 0, 1, 0},
    {"filterFreq", "Filter frequency", 'f', 0, 1, 0.5f},
    {"filterMove", "Filter move", 'f', -1, 1, 0.5f},
    {"filterRate", "Filter sweep", 'c', 0, 7, 4},
    {"filterType", "Filter kind", 'c', 0, 2, 1},
    {"echoTime", "Echo time", 'c', 0, 9, 6},
    {"echoRepeats", "Echo repeats", 'f', 0, 1, 0.35f},
    {"echoStereo", "Echo stereo", 'c', 0, 2, 0},
    {"spaceSize", "Space time", 'f', 0, 1, 0.5f},
    {"spaceType", "Space kind", 'c', 0, 2, 1},
    {"spaceMix", "Space mix", 'f', 0, 1, 0.3f},
    {"panWidth", "Pan width", 'f', 0, 1, 0.5f},
    {"panRate", "Pan rate", 'c', 0, 7, 4},
    {"panShape", "Pan shape", 'c', 0, 2, 0},
    {"rotorSpeed", "Rotor speed", 'c', 0, 2, 0},
    {"rotorDrive", "Rotor drive", 'f', 0, 1, 0.3f},
    {"rotorBalance", "Rotor balance", 'f', -1, 1, 0},
    {"kaputt", "Kaputt", 'f', 0, 1, 0.15f},
    {"kick", "Shake", 'b', 0, 1, 0},
    {"accidents", "Accidents", 'c', 0, 2, 0},
    {"order", "Order", 'i', 0, 40319, 138},
    {"mix", "Mix", 'f', 0, 1, 1},
    {"output", "Output", 'f', -12, 12, 0},
    {"input", "Input", 'f', -12, 12, 0},
    {"morph", "Morph A > B", 'f', 0, 1, 0},
    {"morphSync", "Morph glide", 'c', 0, 1, 0},
    {"morphBars", "Morph glide bars", 'c', 0, 6, 2},
    {"morphSeconds", "Morph glide seconds", 'f', 0.1f, 30, 2},
    {"morphAuto", "Morph auto", 'b', 0, 1, 0},
    {"mixMorph", "Mix morphs", 'b', 0, 1, 0},
    {"outLimit", "Output limiter", 'b', 0, 1, 1},
    {"outMatch", "Output match", 'b', 0, 1, 0},
    {"morphShape", "Morph auto shape", 'c', 0, 1, 0},
};

// Rows and parameters are matched by position, so a parameter inserted in the middle shifts all
// that follow and fails from that row on.
TEST(ParameterLayout, FortyNineParametersInHostOrderWithTheirNamesRangesAndDefaults)
{
    const auto processor = plntest::makeProcessor();
    const auto& parameters = processor->getParameters();
    ASSERT_EQ(parameters.size(), 49);
    // Ties the table's length to the loop count below, so adding a row without changing the count
    // does not compile.
    static_assert(std::size(kRows) == 49);

    for (int i = 0; i < 49; ++i)
    {
        const auto& row = kRows[i];
        SCOPED_TRACE(row.id);
        // The list holds base class pointers. The id, range and conversion checks need
        // RangedAudioParameter, and a null result ends the test before it is used.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(parameters[i]);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getParameterID(), row.id);
        // The argument is the longest name the caller accepts. 100 is well above the names in the
        // table, so they come back uncut.
        EXPECT_EQ(parameter->getName(100), row.name);
        EXPECT_EQ(parameter->getVersionHint(), 1);
        EXPECT_EQ(parameter->getLabel(), "");
        EXPECT_TRUE(parameter->isAutomatable());
        EXPECT_FALSE(parameter->isMetaParameter());
        EXPECT_EQ(parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, row.start);
        EXPECT_FLOAT_EQ(range.end, row.end);
        // getDefaultValue is normalised, so it is converted back first. For output, with a range
        // of -12 to 12, the default 0 is stored as 0.5.
        EXPECT_NEAR(parameter->convertFrom0to1(parameter->getDefaultValue()), row.initial, 1e-5f);
        EXPECT_NEAR(processor->tree.getRawParameterValue(row.id)->load(), row.initial, 1e-5f);

        // The range cannot tell the types apart: phaseType runs from 0 to 1 just like a switch.
        // The class is therefore checked as well, since it decides how a host shows the parameter.
        switch (row.kind)
        {
        case 'b': EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(parameter), nullptr); break;
        case 'c': EXPECT_NE(dynamic_cast<juce::AudioParameterChoice*>(parameter), nullptr); break;
        case 'i': EXPECT_NE(dynamic_cast<juce::AudioParameterInt*>(parameter), nullptr); break;
        default:
            ASSERT_NE(dynamic_cast<juce::AudioParameterFloat*>(parameter), nullptr);
            // An interval of 0 means the value is continuous and does not snap to steps.
            EXPECT_EQ(range.interval, 0.0f);
            // The id is wrapped in std::string so that the text is compared and not the pointer.
            // morphSeconds is left out because its range is curved; the next test covers it.
            if (std::string(row.id) != "morphSeconds")
            {
                EXPECT_EQ(range.skew, 1.0f);
            }
        }
    }
}

TEST(ParameterLayout, GlideSecondsPutTwoSecondsAtTheMiddleOfTheKnob)
{
    const auto processor = plntest::makeProcessor();
    auto* seconds = processor->tree.getParameter("morphSeconds");
    // The skew is log(0.5) / log((2 - 0.1) / (30 - 0.1)), about 0.2515. It bends the range so that
    // half the knob's travel gives 2 seconds, where a straight range would give 15.05.
    EXPECT_FLOAT_EQ(seconds->getNormalisableRange().skew, 0.2515043616f);
    EXPECT_NEAR(seconds->convertFrom0to1(0.5f), 2.0f, 1e-4f);
    EXPECT_NEAR(seconds->convertFrom0to1(0.0f), 0.1f, 1e-6f);
    EXPECT_NEAR(seconds->convertFrom0to1(1.0f), 30.0f, 1e-4f);
}

TEST(ParameterLayout, ChoiceListsAreTheHostsTexts)
{
    const auto processor = plntest::makeProcessor();
    // These are the sixteen rows of kind 'c' in kRows. A parameter's value is the index into its
    // list, so the order matters as much as the wording: the echoTime default of 6 is "1/4.", and
    // a text inserted before it would change what 6 means.
    const std::pair<const char*, juce::StringArray> lists[] = {
        {"phaseRate", {"1/4 bar", "1/2 bar", "1 bar", "2 bars", "4 bars", "8 bars", "16 bars", "32 bars"}},
        {"filterRate", {"1/4 bar", "1/2 bar", "1 bar", "2 bars", "4 bars", "8 bars", "16 bars", "32 bars"}},
        {"panRate", {"1/4 bar", "1/2 bar", "1 bar", "2 bars", "4 bars", "8 bars", "16 bars", "32 bars"}},
        {"echoTime", {"1/16", "1/8T", "1/8", "1/8.", "1/4T", "1/4", "1/4.", "1/2", "1/2.", "1/1"}},
        {"rotorSpeed", {"Slow", "Stop", "Fast"}},
        {"echoStereo", {"Ping-Pong", "Autopan", "Mono"}},
        {"tapeAge", {"New", "Old", "Worn"}},
        {"squashType", {"Opto", "FET", "Tube"}},
        {"filterType", {"Low pass", "Band pass", "High pass"}},
        {"spaceType", {"Box", "Chamber", "Plate"}},
        {"panShape", {"Sine", "Square", "Random"}},
        {"accidents", {"Never", "Rare", "Often"}},
        {"phaseType", {"Phaser", "Flanger"}},
        {"morphSync", {"Bars", "Seconds"}},
        {"morphBars", {"1/4", "1/2", "1 bar", "2 bars", "4 bars", "8 bars", "16 bars"}},
        {"morphShape", {"Swing", "Ramp"}},
    };
    for (const auto& [id, texts] : lists)
    {
        SCOPED_TRACE(id);
        auto* choice = dynamic_cast<juce::AudioParameterChoice*>(processor->tree.getParameter(id));
        ASSERT_NE(choice, nullptr);
        // Compares the whole list, so a missing, extra or swapped text fails even when the current
        // index still shows the right one.
        EXPECT_EQ(choice->choices, texts);
        // The host shows the list text of the current index.
        EXPECT_EQ(choice->getCurrentValueAsText(), texts[choice->getIndex()]);
    }
}

TEST(ParameterLayout, EveryParameterHasARawValueHandleInTheFixedOrder)
{
    const auto processor = plntest::makeProcessor();
    for (int i = 0; i < pln::params::kCount; ++i)
    {
        SCOPED_TRACE(pln::params::kHandleOrder[i]);
        // Stops the test on an empty handle, because the check at the end of the loop reads
        // through it.
        ASSERT_NE(processor->rawValues[static_cast<std::size_t>(i)], nullptr);
        // A value no other parameter holds, so a handle bound to the wrong parameter shows.
        processor->tree.getRawParameterValue(pln::params::kHandleOrder[i])->store(1000.0f + static_cast<float>(i));
        // The store above wrote straight into the parameter's atomic, past any range or rounding,
        // so the number arrives unchanged if the handle points to the same atomic.
        EXPECT_EQ(processor->rawValues[static_cast<std::size_t>(i)]->load(), 1000.0f + static_cast<float>(i));
    }
}

// A host that lets the user type a value passes the text on; "nan" must not reach the engine.
TEST(ParameterLayout, TypedNanOrInfinityGivesTheDefaultNotANonFiniteValue)
{
    const auto processor = plntest::makeProcessor();
    for (const auto& row : kRows)
    {
        // Switches, choices and the whole number are passed over; the float rows are the ones that
        // read typed text as a fractional number.
        if (row.kind != 'f')
            continue;
        SCOPED_TRACE(row.id);
        auto* parameter = processor->tree.getParameter(row.id);
        for (const char* text : {"nan", "-nan", "inf", "-inf"})
        {
            // The result is normalised. It must be finite before it is converted back, since NaN
            // would pass through the conversion and tell nothing about the default.
            const float normalised = parameter->getValueForText(text);
            ASSERT_TRUE(std::isfinite(normalised)) << text;
            EXPECT_NEAR(parameter->convertFrom0to1(normalised), row.initial, 1e-5f) << text;
        }
        // Makes sure that ordinary numbers are still read and not replaced by the default. 0.25
        // lies inside each float range in the table, even morphSeconds, which starts at 0.1, so
        // the limit would matter for a row added later.
        EXPECT_NEAR(parameter->convertFrom0to1(parameter->getValueForText("0.25")), juce::jlimit(row.start, row.end, 0.25f), 1e-5f);
    }
}

TEST(ParameterLayout, ModuleSwitchIdsByModuleIndex)
{
    // The index is the module's position in this list, and the tests that switch modules on or off
    // by number rely on it.
    const char* expected[] = {"tapeOn", "squashOn", "phaseOn", "filterOn", "echoOn", "spaceOn", "panOn", "rotorOn"};
    for (int module = 0; module < 8; ++module)
        EXPECT_STREQ(PellonarProcessor::onId(module), expected[module]);
    // An index outside 0 to 7 is held at the nearest end: -3 gives the first module and 12 the
    // last. EXPECT_STREQ compares the characters, not the addresses.
    EXPECT_STREQ(PellonarProcessor::onId(-3), "tapeOn");
    EXPECT_STREQ(PellonarProcessor::onId(12), "rotorOn");
}

} // namespace
