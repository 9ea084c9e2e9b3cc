/*
 * Builds the parameter layout for the processor's value tree and looks up defaults by ID. Both
 * functions walk the same parallel tables, so a row's index ties its ID, name and default together
 * and sets the order of registration.
 */
#include "sollweir/Parameters.h"

#include "common/FiniteNumber.h"
#include "common/FiniteTextParameters.h"
#include "sollweir/PluginProcessor.h"

namespace slw::params
{
float defaultOf (const juce::String& id) noexcept
{
    for (int i = 0; i < count; ++i)
        if (id == ids[(size_t) i])
            return defaults[(size_t) i];
    // Preset files can hold any ID; this 0 then goes unused, since Presets::apply skips IDs the
    // tree does not have.
    return 0.0f;
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto add = [&layout] (const juce::String& id, const juce::String& name, float defaultValue)
    {
        // The text functions outlive this call and id refers to a temporary string, so both
        // capture by copy.
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withStringFromValueFunction ([id] (float value, int) { return SollweirProcessor::describe (id, value); })
                              // Typed text is a plain 0..1 number; text that holds none, NaN or
                              // infinity gives the default.
                              .withValueFromStringFunction ([defaultValue] (const juce::String& text)
                                                            { return (float) cskl::parseFiniteOr (text, defaultValue); });
        // An interval of 0 means no snapping and a skew of 1 is linear, so plain and normalised
        // values coincide.
        layout.add (std::make_unique<cskl::FloatParameter> (juce::ParameterID { id, 1 }, name,
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, 1.0f),
                                                                 defaultValue, attributes));
    };

    for (int i = 0; i < count; ++i)
        add (ids[(size_t) i], names[(size_t) i], defaults[(size_t) i]);
    return layout;
}
} // namespace slw::params
