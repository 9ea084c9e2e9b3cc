/*
 * Gives the widget tests a processor with four parameters, whose tree takes its layout at
 * construction, and reads each back by id in its own units.
 */
#include "WidgetTestSupport.h"

#include "tapedeck/widgets/ShapeNames.h"

namespace widgettest
{
namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The skew puts 20 ms at the middle of the travel: 120 * 0.5^(1 / 0.386852801) = 20.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "l_delay", 1 }, "L Delay", juce::NormalisableRange<float> (0.0f, 120.0f, 0.01f, 0.386852801f),
        18.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "output", 1 }, "Output", juce::NormalisableRange<float> (-24.0f, 12.0f, 0.1f), 0.0f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "l_shape", 1 }, "L Osc Shape",
                                                              shapeNames(), 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "r_shape", 1 }, "R Osc Shape",
                                                              shapeNames(), 0));
    return layout;
}
} // namespace

ParameterHost::ParameterHost() : state (*this, nullptr, "WidgetTest", layout()) {}

juce::RangedAudioParameter& ParameterHost::parameter (const juce::String& id)
{
    // The id has to be one that layout() adds; getParameter returns null for an unknown one.
    return *state.getParameter (id);
}

float ParameterHost::realValue (const juce::String& id)
{
    auto& p = parameter (id);
    // getValue is normalised to 0..1, so 0.5 on "output" becomes -24 + 0.5 * 36 = -6 dB.
    return p.convertFrom0to1 (p.getValue());
}

} // namespace widgettest
