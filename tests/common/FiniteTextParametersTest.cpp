// A host's NaN in each of the product parameter kinds: the parameter holds the value the product
// plays instead, so neither the framework's range conversions (which assert on NaN) nor the audio
// code, a window or the host ever read NaN back. This executable fails on any framework assertion.
#include "common/FiniteParameters.h"
#include "common/FiniteTextParameters.h"
#include "common/ShownParameterAttachment.h"
#include "support/ProcessorShell.h"

#include "EveryParameterKind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

// The value a kind's typed getter reads (the framework's get(), getIndex()), which reads the kind's
// value member itself rather than getValue: a plain value, a choice's index, 1 or 0 for a switch.
float typedValue (const juce::RangedAudioParameter& p)
{
    if (const auto* f = dynamic_cast<const juce::AudioParameterFloat*> (&p))
        return f->get();
    if (const auto* c = dynamic_cast<const juce::AudioParameterChoice*> (&p))
        return (float) c->getIndex();
    if (const auto* i = dynamic_cast<const juce::AudioParameterInt*> (&p))
        return (float) i->get();
    if (const auto* b = dynamic_cast<const juce::AudioParameterBool*> (&p))
        return b->get() ? 1.0f : 0.0f;
    ADD_FAILURE() << "not one of the framework's kinds: " << p.getParameterID();
    return nan;
}

// A product reading a parameter through the framework's typed getter (as audio code and windows
// may) gets the value played after a host's NaN, whichever way the host sent it: the kinds never
// store the NaN in their value member.
TEST_F (FiniteTextParametersTest, TheTypedGettersReadTheValuePlayedAfterAHostsNaN)
{
    const struct
    {
        const char* id;
        float plainSet;
    } cases[] = { { "gain", 3.0f }, { "gain", -60.0f }, { "shape", 2.0f }, { "shape", 0.0f },
                  { "voices", 6.0f }, { "voices", 1.0f }, { "hold", 1.0f }, { "hold", 0.0f } };

    const struct
    {
        const char* name;
        std::function<void (juce::RangedAudioParameter&)> sendNaN;
    } hostPaths[] = {
        { "setValueNotifyingHost", [] (juce::RangedAudioParameter& p) { p.setValueNotifyingHost (nan); } },
        { "setValue (a wrapper on the audio thread)", [] (juce::RangedAudioParameter& p) { p.setValue (nan); } },
        // JUCE's LV2 wrapper converts the plain value on the port through the range first.
        { "an LV2 port's plain NaN", [] (juce::RangedAudioParameter& p) { p.setValueNotifyingHost (p.convertTo0to1 (nan)); } },
    };

    for (const auto& path : hostPaths)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.plainSet) + ", then NaN through " + path.name);
            auto& p = parameter (c.id);
            p.setValueNotifyingHost (p.convertTo0to1 (c.plainSet));
            path.sendNaN (p);

            const float typed = typedValue (p);
            EXPECT_TRUE (std::isfinite (typed)) << typed;
            EXPECT_FLOAT_EQ (typed, c.plainSet);
            EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getValue()), c.plainSet);
            if (const auto* f = dynamic_cast<const juce::AudioParameterFloat*> (&p))
                EXPECT_FLOAT_EQ ((float) *f, c.plainSet);
            if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p))
                EXPECT_EQ (choice->getCurrentChoiceName(), choice->choices[(int) c.plainSet]);
            if (const auto* i = dynamic_cast<const juce::AudioParameterInt*> (&p))
                EXPECT_EQ ((int) *i, (int) c.plainSet);
            if (const auto* b = dynamic_cast<const juce::AudioParameterBool*> (&p))
                EXPECT_EQ ((bool) *b, c.plainSet > 0.5f);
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
