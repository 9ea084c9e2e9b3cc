#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace cskl
{
// The framework's four parameter kinds, which play a NaN value as the value the product plays
// instead: the last finite value the parameter was set to, its default before any. A host's NaN
// (VST3 and LV2 hosts pass one on unchanged) leaves that value in the parameter, so the framework's
// range conversions, which assert on NaN, never see it, and what the audio code, a window or the
// host reads back is the value played; the text of a NaN value is that value's text too. Left to
// the framework, a NaN would be converted through the range (an assertion in assertion builds) and
// reach a product's text function as NaN, or as whatever converting NaN to a whole number or a
// switch makes of it. An infinite value needs nothing: the framework clamps it into the range (a
// switch keeps it, and reads it as on or off), as it does before the audio code reads it.
//
// Each parameter listens to itself; its texts read the remembered value, an atomic.
class LastFiniteValue final : public juce::AudioProcessorParameter::Listener
{
public:
    explicit LastFiniteValue (float defaultNormalised) noexcept : normalised (defaultNormalised) {}

    // The normalised value played and shown for v: v itself unless it is NaN.
    float forText (float v) const noexcept;

    // The same, for a value being set: a value that is not NaN is remembered (clamped into 0..1)
    // on the spot, so that a NaN set next, before any listener has heard of it, plays it.
    float taking (float v) noexcept;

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

    // The range, whose snapping takes a NaN (the plain value an LV2 host may put on a port, which
    // the framework's LV2 wrapper converts through the range) to the value played.
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return guardedRange; }

private:
    void setValue (float) override;
    juce::String getText (float, int) const override;

    std::function<juce::String (float, int)> floatText;
    LastFiniteValue last;
    juce::NormalisableRange<float> guardedRange;
};

class ChoiceParameter final : public juce::AudioParameterChoice, public RemembersLastFiniteValue
{
public:
    ChoiceParameter (const juce::ParameterID&, const juce::String& name, const juce::StringArray& choices, int defaultIndex,
                     const juce::AudioParameterChoiceAttributes& = {});
    ~ChoiceParameter() override;

    float lastFiniteValue() const noexcept override { return last.lastFinite(); }

    // The range, whose snapping takes a NaN (the plain value an LV2 host may put on a port, which
    // the framework's LV2 wrapper converts through the range) to the value played.
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return guardedRange; }

private:
    void setValue (float) override;
    juce::String getText (float, int) const override;

    std::function<juce::String (int, int)> indexText;
    LastFiniteValue last;
    juce::NormalisableRange<float> guardedRange;
};

class IntParameter final : public juce::AudioParameterInt, public RemembersLastFiniteValue
{
public:
    IntParameter (const juce::ParameterID&, const juce::String& name, int minValue, int maxValue, int defaultValue,
                  const juce::AudioParameterIntAttributes& = {});
    ~IntParameter() override;

    float lastFiniteValue() const noexcept override { return last.lastFinite(); }

    // The range, whose snapping takes a NaN (the plain value an LV2 host may put on a port, which
    // the framework's LV2 wrapper converts through the range) to the value played.
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return guardedRange; }

private:
    void setValue (float) override;
    juce::String getText (float, int) const override;

    std::function<juce::String (int, int)> intText;
    LastFiniteValue last;
    juce::NormalisableRange<float> guardedRange;
};

class BoolParameter final : public juce::AudioParameterBool, public RemembersLastFiniteValue
{
public:
    BoolParameter (const juce::ParameterID&, const juce::String& name, bool defaultValue,
                   const juce::AudioParameterBoolAttributes& = {});
    ~BoolParameter() override;

    float lastFiniteValue() const noexcept override { return last.lastFinite(); }

    // The range, whose snapping takes a NaN (the plain value an LV2 host may put on a port, which
    // the framework's LV2 wrapper converts through the range) to the value played.
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return guardedRange; }

private:
    void setValue (float) override;
    juce::String getText (float, int) const override;

    std::function<juce::String (bool, int)> boolText;
    LastFiniteValue last;
    juce::NormalisableRange<float> guardedRange;
};
} // namespace cskl
