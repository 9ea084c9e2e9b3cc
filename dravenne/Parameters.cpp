/*
 * Turns parameter values into display text and typed text back into values, and builds the
 * parameter layout that hands these functions to the host as callbacks. The processor passes that
 * layout to its parameter tree while it is being constructed and then fetches raw value pointers
 * by id, so the id strings here must match ids::sound and ids::output. Ranges and defaults are set
 * here; the scaling to the chain's units happens in DravenneProcessor::settingsSnapshot.
 */
#include "dravenne/Parameters.h"

#include "common/FiniteNumber.h"
#include "common/FiniteTextParameters.h"
#include "dravenne/PluginProcessor.h"

#include <cmath>

namespace dvn
{
namespace
{
// The whole number nearest to the value, halves to the even neighbour (the default rounding mode).
long long nearestWhole (float value)
{
    return (long long) std::nearbyint ((double) value);
}
} // namespace

float soundDefault (size_t index) noexcept
{
    // The split at 7 relies on the order of ids::sound: indices 0 to 6 are stages, 7 to 9 mixes.
    // createLayout spells out the same defaults separately, so change both together.
    return index < 7 ? 0.0f : 100.0f;
}

juce::String toneText (float value, int)
{
    // Rounding comes first so that the sign follows the shown number: 0.4 gives "0", not "+0",
    // while 12 gives "+12".
    const auto n = nearestWhole (value);
    return (n > 0 ? "+" : "") + juce::String (n);
}

juce::String stageText (float value, int)
{
    return value < 0.5f ? juce::String ("off") : juce::String (nearestWhole (value));
}

juce::String mixText (float value, int)
{
    return juce::String (nearestWhole (value)) + " %";
}

juce::String outputText (float value, int)
{
    return juce::String ((double) value, 1) + " dB";
}

// The leading number of the text, 0 when there is none; "nan" or "inf" typed in gives the
// parameter's default rather than a value the range cannot hold.
float numberFromText (const juce::String& text, float defaultValue)
{
    return (float) cskl::finiteOr (text.getDoubleValue(), (double) defaultValue);
}

float stageValueFromText (const juce::String& text)
{
    // Reads back what stageText writes for values below 0.5; case and outer spaces do not matter,
    // and whatever follows "off" is ignored.
    if (text.trim().startsWithIgnoreCase ("off"))
        return 0.0f;

    return numberFromText (text, 0.0f);
}
} // namespace dvn

namespace
{
std::function<float (const juce::String&)> numberOr (float defaultValue)
{
    // The framework's callback receives just the text, so the default is captured by value and
    // outlives this call.
    return [defaultValue] (const juce::String& text) { return dvn::numberFromText (text, defaultValue); };
}

std::unique_ptr<juce::AudioParameterFloat> percent (const char* id, const char* name)
{
    return std::make_unique<cskl::FloatParameter> (
        juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 0.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (dvn::stageText).withValueFromStringFunction (dvn::stageValueFromText));
}

std::unique_ptr<juce::AudioParameterFloat> mixParam (const char* id, const char* name)
{
    return std::make_unique<cskl::FloatParameter> (
        juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 100.0f,
        juce::AudioParameterFloatAttributes().withLabel ("%").withStringFromValueFunction (dvn::mixText).withValueFromStringFunction (numberOr (100.0f)));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout DravenneProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<cskl::FloatParameter> (
        juce::ParameterID { "tone", 1 }, "Tone", juce::NormalisableRange<float> (-50.0f, 50.0f, 1.0f), 0.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (dvn::toneText).withValueFromStringFunction (numberOr (0.0f))));
    layout.add (percent ("drive", "Drive"));
    layout.add (percent ("comp", "Comp"));
    layout.add (percent ("chorus", "Chorus"));
    layout.add (percent ("double", "Double"));
    layout.add (percent ("slap", "Echo"));
    layout.add (percent ("space", "Space"));
    layout.add (mixParam ("comp_mix", "Comp Mix"));
    layout.add (mixParam ("echo_mix", "Echo Mix"));
    layout.add (mixParam ("space_mix", "Space Mix"));
    // The 0.1 step matches the single decimal that outputText shows.
    layout.add (std::make_unique<cskl::FloatParameter> (
        juce::ParameterID { "output", 1 }, "Output", juce::NormalisableRange<float> (-18.0f, 18.0f, 0.1f), 0.0f,
        juce::AudioParameterFloatAttributes().withLabel ("dB").withStringFromValueFunction (dvn::outputText).withValueFromStringFunction (numberOr (0.0f))));

    return layout;
}
