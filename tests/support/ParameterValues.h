#pragma once

#include <juce_core/juce_core.h>
#include <juce_audio_processors/juce_audio_processors.h>

// A processor's parameters by id, read raw and set in the units the user reads, for processors
// that keep them in a parameter tree (`getParameterTree()`).
namespace cskl::test
{
template <typename Processor>
juce::RangedAudioParameter& parameterOf (Processor& processor, const juce::String& id)
{
    auto* p = processor.getParameterTree().getParameter (id);
    jassert (p != nullptr);
    return *p;
}

template <typename Processor>
float rawValueOf (Processor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

// Sets the parameter as a host does, from a value in the parameter's own units.
template <typename Processor>
void setRealValue (Processor& processor, const juce::String& id, float realValue)
{
    auto& p = parameterOf (processor, id);
    p.setValueNotifyingHost (p.convertTo0to1 (realValue));
}
} // namespace cskl::test
