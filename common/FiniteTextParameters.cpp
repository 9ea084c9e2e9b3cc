#include "common/FiniteTextParameters.h"

#include <cmath>

namespace cskl
{
namespace
{
// The framework's own text of a float parameter that was given none: as many decimals as the
// range's step needs (seven without a step).
std::function<juce::String (float, int)> defaultFloatText (const juce::NormalisableRange<float>& range)
{
    int places = 7;
    if (range.interval != 0.0f)
    {
        if (std::abs (range.interval - std::floor (range.interval)) == 0.0f)
            places = 0;
        else
            for (auto v = std::abs (juce::roundToInt (range.interval * std::pow (10.0f, 7.0f))); v % 10 == 0 && places > 0; v /= 10)
                --places;
    }
    return [places] (float v, int length)
    {
        juce::String asText (v, places);
        return length > 0 ? asText.substring (0, length) : asText;
    };
}
} // namespace

float LastFiniteValue::forText (float v) const noexcept
{
    return std::isnan (v) ? normalised.load (std::memory_order_relaxed) : v;
}

// An infinite or out-of-range value is kept as the framework keeps it, clamped into the range: it
// is what the product plays when a NaN follows.
void LastFiniteValue::parameterValueChanged (int, float newValue)
{
    if (! std::isnan (newValue))
        normalised.store (juce::jlimit (0.0f, 1.0f, newValue), std::memory_order_relaxed);
}

// A NaN reaches the float text as NaN (clamping into the range keeps it).
FloatParameter::FloatParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                                juce::NormalisableRange<float> valueRange, float initial,
                                const juce::AudioParameterFloatAttributes& attributes)
    : juce::AudioParameterFloat (
        parameterId, parameterName, valueRange, initial,
        attributes.withStringFromValueFunction (
            [this, text = attributes.getStringFromValueFunction() != nullptr ? attributes.getStringFromValueFunction()
                                                                             : defaultFloatText (valueRange)] (float plain, int length)
            { return text (std::isnan (plain) ? convertFrom0to1 (last.forText (plain)) : plain, length); })),
      last (convertTo0to1 (initial))
{
    addListener (&last);
}

FloatParameter::~FloatParameter() { removeListener (&last); }

// The framework turns the value into a whole number, or into on or off, before the choice, whole
// number and switch texts: what it makes of a NaN depends on the processor. These texts are made
// here instead, from the value shown, as the framework makes them.
ChoiceParameter::ChoiceParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                                  const juce::StringArray& choiceList, int defaultIndex,
                                  const juce::AudioParameterChoiceAttributes& attributes)
    : juce::AudioParameterChoice (parameterId, parameterName, choiceList, defaultIndex, attributes),
      indexText (attributes.getStringFromValueFunction() != nullptr ? attributes.getStringFromValueFunction()
                                                                    : [this] (int index, int) { return choices[index]; }),
      last (convertTo0to1 ((float) defaultIndex))
{
    addListener (&last);
}

ChoiceParameter::~ChoiceParameter() { removeListener (&last); }

juce::String ChoiceParameter::getText (float v, int length) const
{
    return indexText ((int) convertFrom0to1 (last.forText (v)), length);
}

IntParameter::IntParameter (const juce::ParameterID& parameterId, const juce::String& parameterName, int lowest, int highest,
                            int initial, const juce::AudioParameterIntAttributes& attributes)
    : juce::AudioParameterInt (parameterId, parameterName, lowest, highest, initial, attributes),
      intText (attributes.getStringFromValueFunction() != nullptr ? attributes.getStringFromValueFunction()
                                                                  : [] (int v, int) { return juce::String (v); }),
      last (convertTo0to1 ((float) initial))
{
    addListener (&last);
}

IntParameter::~IntParameter() { removeListener (&last); }

juce::String IntParameter::getText (float v, int length) const
{
    return intText ((int) convertFrom0to1 (last.forText (v)), length);
}

BoolParameter::BoolParameter (const juce::ParameterID& parameterId, const juce::String& parameterName, bool initial,
                              const juce::AudioParameterBoolAttributes& attributes)
    : juce::AudioParameterBool (parameterId, parameterName, initial, attributes),
      boolText (attributes.getStringFromValueFunction() != nullptr
                    ? attributes.getStringFromValueFunction()
                    : [] (bool v, int) { return v ? TRANS ("On") : TRANS ("Off"); }),
      last (initial ? 1.0f : 0.0f)
{
    addListener (&last);
}

BoolParameter::~BoolParameter() { removeListener (&last); }

juce::String BoolParameter::getText (float v, int length) const
{
    return boolText (last.forText (v) >= 0.5f, length);
}
} // namespace cskl
