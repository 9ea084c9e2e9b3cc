#include "common/FiniteTextParameters.h"

#include <cmath>
#include <limits>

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

void LastFiniteValue::parameterValueChanged (int, float newValue)
{
    if (std::isfinite (newValue))
        normalised.store (newValue, std::memory_order_relaxed);
}

// A NaN reaches the float text as NaN (clamping into the range keeps it).
FloatParameter::FloatParameter (const juce::ParameterID& id, const juce::String& name, juce::NormalisableRange<float> range,
                                float defaultValue, const juce::AudioParameterFloatAttributes& attributes)
    : juce::AudioParameterFloat (
        id, name, range, defaultValue,
        attributes.withStringFromValueFunction (
            [this, text = attributes.getStringFromValueFunction() != nullptr ? attributes.getStringFromValueFunction()
                                                                             : defaultFloatText (range)] (float plain, int length)
            { return text (std::isnan (plain) ? convertFrom0to1 (last.forText (plain)) : plain, length); })),
      last (convertTo0to1 (defaultValue))
{
    addListener (&last);
}

FloatParameter::~FloatParameter() { removeListener (&last); }

// A NaN reaches the choice and whole-number texts as a number outside the range (the framework
// converts it to int first); nothing else can be outside it.
ChoiceParameter::ChoiceParameter (const juce::ParameterID& id, const juce::String& name, const juce::StringArray& choiceList,
                                  int defaultIndex, const juce::AudioParameterChoiceAttributes& attributes)
    : juce::AudioParameterChoice (
        id, name, choiceList, defaultIndex,
        attributes.withStringFromValueFunction (
            [this, text = attributes.getStringFromValueFunction()] (int index, int length)
            {
                if (! juce::isPositiveAndBelow (index, choices.size()))
                    index = juce::roundToInt (convertFrom0to1 (last.forText (std::numeric_limits<float>::quiet_NaN())));
                return text != nullptr ? text (index, length) : choices[index];
            })),
      last (convertTo0to1 ((float) defaultIndex))
{
    addListener (&last);
}

ChoiceParameter::~ChoiceParameter() { removeListener (&last); }

IntParameter::IntParameter (const juce::ParameterID& id, const juce::String& name, int minValue, int maxValue, int defaultValue,
                            const juce::AudioParameterIntAttributes& attributes)
    : juce::AudioParameterInt (
        id, name, minValue, maxValue, defaultValue,
        attributes.withStringFromValueFunction (
            [this, text = attributes.getStringFromValueFunction()] (int v, int length)
            {
                if (v < getRange().getStart() || v > getRange().getEnd())
                    v = juce::roundToInt (convertFrom0to1 (last.forText (std::numeric_limits<float>::quiet_NaN())));
                return text != nullptr ? text (v, length) : juce::String (v);
            })),
      last (convertTo0to1 ((float) defaultValue))
{
    addListener (&last);
}

IntParameter::~IntParameter() { removeListener (&last); }

// The framework turns the value into on or off before the text, a NaN into off: the text is
// made here instead.
BoolParameter::BoolParameter (const juce::ParameterID& id, const juce::String& name, bool defaultValue,
                              const juce::AudioParameterBoolAttributes& attributes)
    : juce::AudioParameterBool (id, name, defaultValue, attributes),
      boolText (attributes.getStringFromValueFunction() != nullptr
                    ? attributes.getStringFromValueFunction()
                    : [] (bool v, int) { return v ? TRANS ("On") : TRANS ("Off"); }),
      last (defaultValue ? 1.0f : 0.0f)
{
    addListener (&last);
}

BoolParameter::~BoolParameter() { removeListener (&last); }

juce::String BoolParameter::getText (float v, int length) const
{
    return boolText (last.forText (v) >= 0.5f, length);
}
} // namespace cskl
