#include "common/FiniteTextParameters.h"

#include <cmath>

namespace cskl
{
namespace
{
// The framework keeps each kind's value in a private member that only the kind's own setValue
// writes, after converting the value through the range (where it asserts on NaN). The kinds below
// replace setValue and write the member themselves, as the framework's setValue does, with the
// value played in place of a NaN. An explicit instantiation is where C++ lets a pointer to a
// private member be named.
template <typename Tag, typename Tag::Type member>
struct NamedPrivately
{
    friend typename Tag::Type pointerTo (Tag) { return member; }
};

// A kind's value member, named by the kind.
template <typename Kind>
struct ValueOf
{
    using Type = std::atomic<float> Kind::*;
#if defined(__GNUC__) && ! defined(__clang__)
    #pragma GCC diagnostic push
    #pragma GCC diagnostic ignored "-Wnon-template-friend" // one plain function per kind is the point
#endif
    friend Type pointerTo (ValueOf);
#if defined(__GNUC__) && ! defined(__clang__)
    #pragma GCC diagnostic pop
#endif
};
using FloatValue = ValueOf<juce::AudioParameterFloat>;
using ChoiceValue = ValueOf<juce::AudioParameterChoice>;
using IntValue = ValueOf<juce::AudioParameterInt>;
using BoolValue = ValueOf<juce::AudioParameterBool>;

template struct NamedPrivately<FloatValue, &juce::AudioParameterFloat::value>;
template struct NamedPrivately<ChoiceValue, &juce::AudioParameterChoice::value>;
template struct NamedPrivately<IntValue, &juce::AudioParameterInt::value>;
template struct NamedPrivately<BoolValue, &juce::AudioParameterBool::value>;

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

// A plain value normalised in a range, as a parameter normalises it; for the constructors, which
// run before the guarded range exists.
float normalisedIn (const juce::NormalisableRange<float>& range, float plain)
{
    return range.convertTo0to1 (range.snapToLegalValue (plain));
}

// The parameter's range, but snapping NaN to the value played: the framework snaps a plain value
// before converting it, so a NaN never reaches the conversion's check.
juce::NormalisableRange<float> guarded (const juce::NormalisableRange<float>& original, const LastFiniteValue& last)
{
    juce::NormalisableRange<float> range (
        original.start, original.end, [original] (float, float, float proportion) { return original.convertFrom0to1 (proportion); },
        [original] (float, float, float v) { return original.convertTo0to1 (v); },
        [original, &last] (float, float, float v)
        { return original.snapToLegalValue (std::isnan (v) ? original.convertFrom0to1 (last.lastFinite()) : v); });
    range.interval = original.interval;
    range.skew = original.skew;
    range.symmetricSkew = original.symmetricSkew;
    return range;
}
} // namespace

float LastFiniteValue::forText (float v) const noexcept
{
    return std::isnan (v) ? normalised.load (std::memory_order_relaxed) : v;
}

float LastFiniteValue::taking (float v) noexcept
{
    if (std::isnan (v))
        return normalised.load (std::memory_order_relaxed);
    normalised.store (juce::jlimit (0.0f, 1.0f, v), std::memory_order_relaxed);
    return v;
}

// An infinite or out-of-range value is kept as the framework keeps it, clamped into the range: it
// is what the product plays when a NaN follows.
void LastFiniteValue::parameterValueChanged (int, float newValue)
{
    if (! std::isnan (newValue))
        normalised.store (juce::jlimit (0.0f, 1.0f, newValue), std::memory_order_relaxed);
}

FloatParameter::FloatParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                                juce::NormalisableRange<float> valueRange, float initial,
                                const juce::AudioParameterFloatAttributes& attributes)
    : juce::AudioParameterFloat (parameterId, parameterName, valueRange, initial, attributes),
      floatText (attributes.getStringFromValueFunction() != nullptr ? attributes.getStringFromValueFunction()
                                                                    : defaultFloatText (valueRange)),
      last (normalisedIn (juce::AudioParameterFloat::getNormalisableRange(), initial)),
      guardedRange (guarded (juce::AudioParameterFloat::getNormalisableRange(), last))
{
    addListener (&last);
}

FloatParameter::~FloatParameter() { removeListener (&last); }

void FloatParameter::setValue (float v)
{
    this->*pointerTo (FloatValue {}) = convertFrom0to1 (last.taking (v));
    valueChanged (get());
}

juce::String FloatParameter::getText (float v, int length) const
{
    return floatText (convertFrom0to1 (last.forText (v)), length);
}

// The framework turns the value into a whole number, or into on or off, before the choice, whole
// number and switch texts: what it makes of a NaN depends on the processor. These texts are made
// here instead, from the value shown, as the framework makes them.
ChoiceParameter::ChoiceParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                                  const juce::StringArray& choiceList, int defaultIndex,
                                  const juce::AudioParameterChoiceAttributes& attributes)
    : juce::AudioParameterChoice (parameterId, parameterName, choiceList, defaultIndex, attributes),
      indexText (attributes.getStringFromValueFunction() != nullptr ? attributes.getStringFromValueFunction()
                                                                    : [this] (int index, int) { return choices[index]; }),
      last (normalisedIn (juce::AudioParameterChoice::getNormalisableRange(), (float) defaultIndex)),
      guardedRange (guarded (juce::AudioParameterChoice::getNormalisableRange(), last))
{
    addListener (&last);
}

ChoiceParameter::~ChoiceParameter() { removeListener (&last); }

void ChoiceParameter::setValue (float v)
{
    this->*pointerTo (ChoiceValue {}) = convertFrom0to1 (last.taking (v));
    valueChanged (getIndex());
}

juce::String ChoiceParameter::getText (float v, int length) const
{
    return indexText ((int) convertFrom0to1 (last.forText (v)), length);
}

IntParameter::IntParameter (const juce::ParameterID& parameterId, const juce::String& parameterName, int lowest, int highest,
                            int initial, const juce::AudioParameterIntAttributes& attributes)
    : juce::AudioParameterInt (parameterId, parameterName, lowest, highest, initial, attributes),
      intText (attributes.getStringFromValueFunction() != nullptr ? attributes.getStringFromValueFunction()
                                                                  : [] (int v, int) { return juce::String (v); }),
      last (normalisedIn (juce::AudioParameterInt::getNormalisableRange(), (float) initial)),
      guardedRange (guarded (juce::AudioParameterInt::getNormalisableRange(), last))
{
    addListener (&last);
}

IntParameter::~IntParameter() { removeListener (&last); }

void IntParameter::setValue (float v)
{
    this->*pointerTo (IntValue {}) = convertFrom0to1 (last.taking (v));
    valueChanged (get());
}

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
      last (initial ? 1.0f : 0.0f),
      guardedRange (guarded (juce::AudioParameterBool::getNormalisableRange(), last))
{
    addListener (&last);
}

BoolParameter::~BoolParameter() { removeListener (&last); }

// The framework keeps a switch's value as it was sent, an infinity included.
void BoolParameter::setValue (float v)
{
    this->*pointerTo (BoolValue {}) = last.taking (v);
    valueChanged (get());
}

juce::String BoolParameter::getText (float v, int length) const
{
    return boolText (last.forText (v) >= 0.5f, length);
}
} // namespace cskl
