#include "common/FiniteParameters.h"
#include "support/ProcessorShell.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout parameters;
    parameters.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                                 juce::NormalisableRange<float> (-60.0f, 12.0f), -6.0f));
    parameters.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "mix", 1 }, "Mix",
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
    return parameters;
}

// A NaN or infinite raw value reads as the last finite one read, the default before any; the next
// finite value is read as it is.
TEST (FiniteParameters, ANonFiniteValueReadsAsTheLastFiniteOne)
{
    cskl::test::ProcessorShell processor;
    juce::AudioProcessorValueTreeState tree (processor, nullptr, "Shell", layout());
    const cskl::FiniteParameters values (tree);
    auto& rawGain = *tree.getRawParameterValue ("gain");
    auto& rawMix = *tree.getRawParameterValue ("mix");

    rawGain.store (std::nanf (""));
    EXPECT_EQ (values["gain"].load(), -6.0f); // nothing finite read yet: the default

    rawGain.store (3.0f);
    EXPECT_EQ (values["gain"].load(), 3.0f);
    for (float broken : { std::nanf (""), INFINITY, -INFINITY })
    {
        rawGain.store (broken);
        EXPECT_EQ (values["gain"].load(), 3.0f) << broken;
    }
    rawGain.store (-20.0f);
    EXPECT_EQ (values["gain"].load(), -20.0f);

    rawMix.store (0.25f);
    EXPECT_EQ (values["mix"].load(), 0.25f); // each parameter keeps its own
}
} // namespace
