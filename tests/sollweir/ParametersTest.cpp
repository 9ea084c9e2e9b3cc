// The six parameters as a host sees them, and the texts it shows for their values.
#include "SollweirRig.h"

#include <gtest/gtest.h>

using sollweir_test::Rig;

namespace
{
// The three bytes are U+2212, the typographic minus sign. Every negative volume text below is
// built from it, so a plain ASCII hyphen from describe would fail. CharPointer_UTF8 is needed
// because juce::String reads a bare char pointer as ASCII.
const juce::String minus { juce::CharPointer_UTF8 ("\xe2\x88\x92") };

TEST (SollweirParameters, SixUnitRangeParametersInOrderWithTheirDefaults)
{
    Rig rig;
    struct Expected
    {
        const char* id;
        const char* name;
        float defaultValue;
    };
    // The row order is part of the check: row i is compared with the parameter at index i.
    const Expected expected[] = { { "rate", "Rate", 0.22f }, { "damp", "Damp", 0.18f }, { "depth", "Depth", 1.0f },
                                  { "lpg", "LPG", 0.5f },    { "mix", "Mix", 1.0f },     { "volume", "Volume", 0.5f } };

    const auto& parameters = rig.processor->getParameters();
    ASSERT_EQ (parameters.size(), 6);
    for (int i = 0; i < 6; ++i)
    {
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, expected[i].id);
        EXPECT_EQ (p->getName (100), expected[i].name);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_EQ (p->range.start, 0.0f);
        EXPECT_EQ (p->range.end, 1.0f);
        // Interval 0 and skew 1 over 0 to 1 make the range continuous and linear, so a host's
        // normalised value equals the plain value.
        EXPECT_EQ (p->range.interval, 0.0f);
        EXPECT_EQ (p->range.skew, 1.0f);
        EXPECT_FLOAT_EQ (p->get(), expected[i].defaultValue) << expected[i].id;
        // getDefaultValue is private in AudioParameterFloat, so it is reached through the base
        // class. It returns the normalised default.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue()), expected[i].defaultValue) << expected[i].id;
    }
}

TEST (SollweirParameters, DescribeGivesTheTextsHostsAndKnobsShow)
{
    struct Case
    {
        const char* id;
        float value;
        juce::String text;
    };
    // The rate texts fit 0.2 * 100^v Hz: 0.22 gives 0.551, shown as "0.55 Hz". The damp texts fit
    // 50 * 20^v ms: 0.18 gives 85.7, shown as "86 ms". At 0.999 that is 997 ms, already shown as
    // "1.00 s", while 994 ms stays in milliseconds. Volume fits 40 * log10 (v / 0.5) dB: 0.25
    // gives -12.04, and 0.0158 gives about -60.01, which already reads as minus infinity.
    const Case cases[] = {
        { "rate", 0.0f, "0.20 Hz" },   { "rate", 0.22f, "0.55 Hz" },  { "rate", 0.5f, "2.0 Hz" },
        { "rate", 0.85f, "10 Hz" },    { "rate", 1.0f, "20 Hz" },
        { "damp", 0.0f, "50 ms" },     { "damp", 0.18f, "86 ms" },    { "damp", 0.99f, "970 ms" },
        { "damp", 0.998f, "994 ms" },  { "damp", 0.999f, "1.00 s" },  { "damp", 1.0f, "1.00 s" },
        { "volume", 0.0f, minus + juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e")) + " dB" },
        { "volume", 0.0158f, minus + juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e")) + " dB" },
        { "volume", 0.02f, minus + "55.9 dB" },
        { "volume", 0.25f, minus + "12.0 dB" },
        { "volume", 0.5f, "0.0 dB" },
        { "volume", 1.0f, "+12.0 dB" },
        // The sign appears beyond +-0.049 dB, so the text may read "+0.0" or "-0.0".
        { "volume", 0.5012969f, "0.0 dB" },       // +0.0450 dB
        { "volume", 0.5014268f, "+0.0 dB" },      // +0.0495 dB
        { "volume", 0.5017299f, "+0.1 dB" },      // +0.0600 dB
        { "volume", 0.4987065f, "0.0 dB" },       // -0.0450 dB
        { "volume", 0.4985773f, minus + "0.0 dB" }, // -0.0495 dB
        { "volume", 0.4982761f, minus + "0.1 dB" }, // -0.0600 dB
        // Percent: halves round to even, the product formed in single precision.
        { "mix", 0.005f, "0 %" },  { "mix", 0.015f, "2 %" },  { "depth", 0.025f, "2 %" },
        { "lpg", 0.035f, "4 %" },  { "lpg", 0.045f, "4 %" },
        { "lpg", 0.5f, "50 %" },   { "mix", 1.0f, "100 %" },  { "depth", 0.0f, "0 %" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SollweirProcessor::describe (c.id, c.value), c.text) << c.id << " at " << c.value;
}
} // namespace
