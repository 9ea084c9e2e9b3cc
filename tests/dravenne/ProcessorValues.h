#pragma once

#include "dravenne/PluginProcessor.h"

// A parameter set as a host sets it, in its own units, and the state a host saves.
namespace dvntest
{
inline void set (DravenneProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline juce::MemoryBlock stateOf (DravenneProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace dvntest
