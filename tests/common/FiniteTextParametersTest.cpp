// A host's NaN in each of the product parameter kinds: the parameter holds the value the product
// plays instead, so neither the framework's range conversions (which assert on NaN) nor the audio
// code, a window or the host ever read NaN back. This executable fails on any framework assertion.
#include "common/FiniteParameters.h"
#include "common/FiniteTextParameters.h"
#include "common/ShownParameterAttachment.h"
#include "support/ProcessorShell.h"

#include "EveryParameterKind.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using cskl::test::inf;
using cskl::test::nan;

class FiniteTextParametersTest : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& parameter (const char* id) { return *tree.getParameter (id); }

    cskl::test::ProcessorShell processor;
    juce::AudioProcessorValueTreeState tree { processor, nullptr, "Shell", cskl::test::everyParameterKind() };
    cskl::FiniteParameters played { tree };
};

// Regression: a NaN sent through setValue (as JUCE's VST3 and LV2 wrappers pass a host's NaN on)
// went through the framework's range conversion, which asserts (juce_NormalisableRange.h:253);
// a choice or whole number then played whatever rounding NaN made of it (the first item), not the
// last value, and every kind left the audio code reading the last value it had read, not the last
// one set.
TEST_F (FiniteTextParametersTest, ANaNLeavesTheLastValueSetInEveryKind)
{
    const struct
    {
        const char* id;
        float plainSet; // the last value the host set before its NaN
        const char* text;
    } cases[] = { { "gain", 3.0f, "3.0000000" }, { "shape", 2.0f, "Square" }, { "voices", 6.0f, "6" }, { "hold", 1.0f, "On" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& p = parameter (c.id);
        // Set twice with no read in between: the audio code must play the last one.
        p.setValueNotifyingHost (p.convertTo0to1 (c.plainSet == 3.0f ? -20.0f : 0.0f));
        (void) played[c.id].load();
        p.setValueNotifyingHost (p.convertTo0to1 (c.plainSet));
        p.setValueNotifyingHost (nan);

        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getValue()), c.plainSet);
        EXPECT_FLOAT_EQ (tree.getRawParameterValue (c.id)->load(), c.plainSet);
        EXPECT_FLOAT_EQ (played[c.id].load(), c.plainSet);
        EXPECT_EQ (p.getCurrentValueAsText(), c.text);
        EXPECT_EQ (p.getText (nan, 0), c.text);

        // The same through setValue alone, as a wrapper calls it on the audio thread.
        p.setValue (nan);
        EXPECT_FLOAT_EQ (tree.getRawParameterValue (c.id)->load(), c.plainSet);

        // JUCE's LV2 wrapper normalises the plain value a host put on the port, NaN included,
        // before setting it.
        EXPECT_FLOAT_EQ (p.convertTo0to1 (nan), p.convertTo0to1 (c.plainSet));
    }
}

// A window's attachment is told the host's NaN by the parameter; it hears the value played, and
// converts nothing it was told.
TEST_F (FiniteTextParametersTest, AnAttachmentHearsTheValuePlayedForAHostsNaN)
{
    float heard = 0.0f;
    const cskl::ShownParameterAttachment attachment (parameter ("gain"), [&heard] (float plain) { heard = plain; });
    parameter ("gain").setValueNotifyingHost (parameter ("gain").convertTo0to1 (-12.0f));
    EXPECT_FLOAT_EQ (heard, -12.0f);
    parameter ("gain").setValueNotifyingHost (nan);
    EXPECT_FLOAT_EQ (heard, -12.0f);
}

// An infinity is clamped to the end it points to, as the framework does: a NaN after it plays
// that end.
TEST_F (FiniteTextParametersTest, ANaNAfterAnInfinityPlaysTheEndItPointedTo)
{
    for (const char* id : { "gain", "shape", "voices", "hold" })
    {
        SCOPED_TRACE (id);
        auto& p = parameter (id);
        for (const float end : { inf, -inf })
        {
            p.setValueNotifyingHost (end);
            p.setValueNotifyingHost (nan);
            const float expected = end > 0.0f ? p.convertFrom0to1 (1.0f) : p.convertFrom0to1 (0.0f);
            EXPECT_FLOAT_EQ (tree.getRawParameterValue (id)->load(), expected);
            EXPECT_EQ (p.getCurrentValueAsText(), p.getText (end > 0.0f ? 1.0f : 0.0f, 0));
        }
    }
}
} // namespace
