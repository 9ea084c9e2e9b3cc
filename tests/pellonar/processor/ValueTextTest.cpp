/*
 * Compares the text a parameter value is shown as with exact expected strings. Most checks call
 * the static PellonarProcessor::describe with a parameter id and a plain value, so they need no
 * processor and no host. The last one builds a processor and asks its parameters instead, going
 * through the normalised value a host works with, which holds both routes to the same wording.
 * Single checks cover the minus sign, the switch from hertz to kilohertz, and values that are not
 * finite.
 */
#include "ProcessorForTests.h"

#include <gtest/gtest.h>

namespace
{

// Decoded with fromUTF8 because juce::String's plain char constructor expects ASCII.
const juce::String minus = juce::String::fromUTF8("\xe2\x88\x92"); // U+2212

// One call to describe and its answer. The value is in the parameter's own terms: a list index for
// echoTime, seconds for morphSeconds, decibels for output, but a knob position for filterFreq and
// spaceSize.
struct TextCase
{
    const char* id;
    float value;
    juce::String text;
};

TEST(ValueTexts, DescribeGivesTheTextOfEveryRule)
{
    // The rows also fix the edge rules. An index past either end takes the nearest entry: echoTime
    // 99 reads "1/1" and filterRate -4 reads "1/4 bar". The same holds for knob positions, so
    // filterFreq 9 reads like 1. Switches differ at exactly 0.5: tapeOn is still "Off", outLimit
    // already "On". An unknown id is read as a percentage, so noSuchParameter at 0.5 gives "50 %".
    const TextCase cases[] = {
        {"tapeOn", 0.5f, "Off"},
        {"tapeOn", 0.51f, "On"},
        {"outLimit", 0.5f, "On"},
        {"outLimit", 0.49f, "Off"},
        {"morphAuto", 1.0f, "On"},
        {"outMatch", 0.0f, "Off"},
        {"phaseRate", 3.0f, "2 bars"},
        {"phaseRate", 12.0f, "32 bars"},
        {"filterRate", -4.0f, "1/4 bar"},
        {"panRate", 2.5f, "1 bar"}, // half to even
        {"echoTime", 6.4f, "1/4."},
        {"echoTime", 1.0f, "1/8T"},
        {"echoTime", 99.0f, "1/1"},
        {"rotorSpeed", 2.0f, "Fast"},
        {"phaseType", 1.0f, "Flanger"},
        {"echoStereo", 0.0f, "Ping-Pong"},
        {"tapeAge", 1.5f, "Worn"}, // half to even: 2
        {"squashType", 0.5f, "Opto"}, // half to even: 0
        {"filterType", 2.0f, "High pass"},
        {"spaceType", 7.0f, "Plate"},
        {"panShape", 1.0f, "Square"},
        {"accidents", 2.0f, "Often"},
        {"rotorBalance", 0.02f, "Even"},
        {"rotorBalance", -0.4f, "Horn 40"},
        {"rotorBalance", 0.07f, "Drum 7"},
        {"kick", 1.0f, "Shake!"},
        {"kick", 0.0f, "-"},
        {"filterFreq", 1.0f, "4.0 kHz"},
        {"filterFreq", 0.0f, "200 Hz"},
        {"filterFreq", 0.5f, "894 Hz"},
        {"filterFreq", 9.0f, "4.0 kHz"},
        {"filterMove", 0.03f, "Sweep 3"},
        {"filterMove", -0.5f, "Play 50"},
        {"filterMove", 0.01f, "Still"},
        {"spaceSize", 0.0f, "0.10 s"},
        {"spaceSize", 0.5f, "0.77 s"},
        {"spaceSize", 1.0f, "6.0 s"},
        {"order", 138.0f, "Tape > Squash > Filter > Phase > Rotor > Echo > Space > Pan"},
        {"order", -5.0f, "Tape > Squash > Phase > Filter > Echo > Space > Pan > Rotor"},
        {"order", 1e12f, "Rotor > Pan > Space > Echo > Filter > Phase > Squash > Tape"},
        {"morphBars", 2.0f, "1 bar"},
        {"morphBars", 9.0f, "16 bars"},
        {"morphBars", -1.0f, "1/4"},
        {"morphBars", 1.0f, "1/2"},
        {"morphBars", 3.0f, "2 bars"},
        {"morphSeconds", 2.0f, "2.0 s"},
        {"morphSeconds", 15.0f, "15 s"},
        {"morphSeconds", 12.5f, "12.5 s"},
        {"morphSync", 0.0f, "Bars"},
        {"morphSync", 1.0f, "Seconds"},
        {"mixMorph", 1.0f, "Morphs"},
        {"mixMorph", 0.0f, "Locked"},
        {"morph", 0.004f, "A"},
        {"morph", 0.996f, "B"},
        {"morph", 0.5f, "A > B 50 %"},
        {"output", 0.04f, "0.0 dB"},
        {"output", 3.0f, "+3.0 dB"},
        {"output", -3.0f, minus + "3.0 dB"},
        {"output", -1.5f, minus + "1.5 dB"},
        {"input", 12.0f, "+12.0 dB"},
        {"tapeDrive", 0.125f, "12 %"}, // half to even
        {"tapeDrive", 0.135f, "14 %"},
        {"mix", 0.35f, "35 %"},
        {"kaputt", 1.0f, "100 %"},
        {"noSuchParameter", 0.5f, "50 %"},
    };
    for (const auto& c : cases)
    {
        // Many ids appear in several rows, so a failure has to name the value as well as the id.
        SCOPED_TRACE(juce::String(c.id) + " " + juce::String(c.value));
        EXPECT_EQ(PellonarProcessor::describe(c.id, c.value), c.text);
    }
}

TEST(ValueTexts, NegativeDecibelsUseTheMinusSignNotAHyphen)
{
    const auto text = PellonarProcessor::describe("output", -3.0f);
    // Compares a whole code point, not a byte: the sign takes three bytes in UTF-8.
    EXPECT_EQ(text[0], static_cast<juce::juce_wchar>(0x2212));
    EXPECT_FALSE(text.startsWith("-"));
}

// Inverting 200 × 20^c for 999.6 Hz gives a knob position of about 0.537.
TEST(ValueTexts, FrequencyJustBelowOneKilohertzReadsAsWholeHertz)
{
    // 999.6 Hz is tested against 1000 before it is rounded, so it reads 1000 Hz, not 1.0 kHz.
    const float c = std::log(999.6f / 200.0f) / std::log(20.0f);
    EXPECT_EQ(PellonarProcessor::describe("filterFreq", c), "1000 Hz");
}

TEST(ValueTexts, DescribeNeverFailsOnNonFiniteValues)
{
    // Converting a NaN or an infinity straight to an integer is undefined in C++, which matters
    // for texts picked by index. Only a non-empty result is required; the wording is left open.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (const char* id : {"order", "echoTime", "tapeDrive", "morphBars", "filterFreq", "spaceSize", "rotorBalance"})
        for (const float value : bad)
            EXPECT_FALSE(PellonarProcessor::describe(id, value).isEmpty()) << id;
}

TEST(ValueTexts, TheHostSeesTheSameTextsAsTheEditor)
{
    const auto processor = plntest::makeProcessor();
    struct HostCase
    {
        const char* id;
        float plain;
        juce::String text;
    };
    // These values keep away from halves and switch points, since the trip through the normalised
    // value can shift them by a rounding step.
    const HostCase cases[] = {
        {"tapeOn", 1.0f, "On"},
        {"filterOn", 0.0f, "Off"},
        {"kick", 1.0f, "Shake!"},
        {"outLimit", 1.0f, "On"},
        {"mixMorph", 1.0f, "Morphs"},
        {"tapeDrive", 0.35f, "35 %"},
        {"output", -3.0f, minus + "3.0 dB"},
        {"morph", 0.5f, "A > B 50 %"},
        {"morphSeconds", 2.0f, "2.0 s"},
        {"spaceSize", 1.0f, "6.0 s"},
        {"order", 138.0f, "Tape > Squash > Filter > Phase > Rotor > Echo > Space > Pan"},
        {"echoTime", 6.0f, "1/4."},
        {"morphBars", 2.0f, "1 bar"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto* parameter = processor->tree.getParameter(c.id);
        // getText expects a normalised value, hence the conversion first; 100 is the longest text
        // allowed, ample for the order parameter's eight names.
        EXPECT_EQ(parameter->getText(parameter->convertTo0to1(c.plain), 100), c.text);
    }
}

} // namespace
