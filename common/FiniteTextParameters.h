#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace cskl
{
// The framework's four parameter kinds, whose text of a NaN value is the text of the value the
// product plays instead: the last finite value the parameter was set to, its default before any
// (what FiniteParameter and every product's audio code read while a host's value is NaN). Left to
// the framework, a NaN reaches a product's text function as NaN, or as whatever converting NaN to
// a whole number or a switch makes of it. An infinite value needs nothing: the framework clamps it into the
// range before the text, as it does before the audio code reads it.
//
// Each parameter listens to itself; its texts read the remembered value, an atomic.
class LastFiniteValue final : public juce::AudioProcessorParameter::Listener
{
public:
    explicit LastFiniteValue (float defaultNormalised) noexcept : normalised (defaultNormalised) {}

    // The normalised value the texts show for v: v itself unless it is NaN.
    float forText (float v) const noexcept;

    // The last finite normalised value (the default before any), within 0..1.
    float lastFinite() const noexcept { return normalised.load (std::memory_order_relaxed); }

private:
    void parameterValueChanged (int, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    std::atomic<float> normalised;
};

// A parameter of the kinds below: the value it played last while its own value is NaN. What a
// window shows reads it (common/ShownParameterValue.h).
class RemembersLastFiniteValue
{
public:
    virtual float lastFiniteValue() const noexcept = 0;

protected:
    ~RemembersLastFiniteValue() = default;
};

class FloatParameter final : public juce::AudioParameterFloat, public RemembersLastFiniteValue
{
public:
    FloatParameter (const juce::ParameterID&, const juce::String& name, juce::NormalisableRange<float>, float defaultValue,
                    const juce::AudioParameterFloatAttributes& = {});
    ~FloatParameter() override;

    float lastFiniteValue() const noexcept override { return last.lastFinite(); }

private:
    LastFiniteValue last;
};

class ChoiceParameter final : public juce::AudioParameterChoice, public RemembersLastFiniteValue
{
public:
    ChoiceParameter (const juce::ParameterID&, const juce::String& name, const juce::StringArray& choices, int defaultIndex,
                     const juce::AudioParameterChoiceAttributes& = {});
    ~ChoiceParameter() override;

    float lastFiniteValue() const noexcept override { return last.lastFinite(); }

private:
    juce::String getText (float, int) const override;

    std::function<juce::String (int, int)> indexText;
    LastFiniteValue last;
};

class IntParameter final : public juce::AudioParameterInt, public RemembersLastFiniteValue
{
public:
    IntParameter (const juce::ParameterID&, const juce::String& name, int minValue, int maxValue, int defaultValue,
                  const juce::AudioParameterIntAttributes& = {});
    ~IntParameter() override;

    float lastFiniteValue() const noexcept override { return last.lastFinite(); }

private:
    juce::String getText (float, int) const override;

    std::function<juce::String (int, int)> intText;
    LastFiniteValue last;
};

class BoolParameter final : public juce::AudioParameterBool, public RemembersLastFiniteValue
{
public:
    BoolParameter (const juce::ParameterID&, const juce::String& name, bool defaultValue,
                   const juce::AudioParameterBoolAttributes& = {});
    ~BoolParameter() override;

    float lastFiniteValue() const noexcept override { return last.lastFinite(); }

private:
    juce::String getText (float, int) const override;

    std::function<juce::String (bool, int)> boolText;
    LastFiniteValue last;
};
} // namespace cskl
