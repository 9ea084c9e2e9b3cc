#pragma once

#include "pellonar/processor/PluginProcessor.h"

#include <memory>

namespace plntest
{

// The processor is large (two racks and their delay lines), so tests keep it on the heap.
inline std::unique_ptr<PellonarProcessor> makeProcessor()
{
    return std::make_unique<PellonarProcessor>();
}

// Sets a parameter by its plain value, the way a host automates it.
inline void setPlain(PellonarProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.tree.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
}

inline float plainOf(PellonarProcessor& processor, const char* id)
{
    return processor.tree.getRawParameterValue(id)->load();
}

} // namespace plntest
