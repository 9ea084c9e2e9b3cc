/*
 * Brings a parameter's normalised value into 0..1 before any conversion to plain units, so a
 * host's NaN is replaced ahead of the range's arithmetic.
 */
#include "common/ShownParameterValue.h"

#include "common/FiniteTextParameters.h"

#include <cmath>

namespace cskl
{
float shownValue (const juce::AudioProcessorParameter& parameter) noexcept
{
    const float value = parameter.getValue();
    // Tested before the clamp because NaN fails both of jlimit's comparisons and would come back
    // unchanged; infinities pass here and are clamped to 0 or 1.
    if (! std::isnan (value))
        return juce::jlimit (0.0f, 1.0f, value);
    // Every product parameter remembers the value it plays; another kind (a host's own) shows its default.
    if (const auto* remembers = dynamic_cast<const RemembersLastFiniteValue*> (&parameter))
        return remembers->lastFiniteValue();
    return parameter.getDefaultValue();
}

float shownPlainValue (const juce::RangedAudioParameter& parameter) noexcept
{
    return parameter.convertFrom0to1 (shownValue (parameter));
}

float shownPlainValue (const juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId) noexcept
{
    const auto* parameter = tree.getParameter (parameterId);
    jassert (parameter != nullptr);
    return parameter != nullptr ? shownPlainValue (*parameter) : 0.0f;
}
} // namespace cskl
