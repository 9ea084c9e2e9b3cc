#pragma once

#include "wendraxa/engine/PluginProcessor.h"

#include <memory>
#include <vector>

namespace wnd::test
{

// The processor holds a minute of stereo memory, so tests keep it on the heap.
inline std::unique_ptr<WendraxaProcessor> makeProcessor()
{
    return std::make_unique<WendraxaProcessor>();
}

// Sets a parameter by its plain value, the way a host automates it.
inline void setPlain(WendraxaProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.parameters.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
}

inline float plainOf(WendraxaProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue(id)->load();
}

// Answers that are the phrase itself: no row plays, nothing around the voices, only the wet side.
inline void plainAnswers(WendraxaProcessor& processor)
{
    setPlain(processor, "cheek", 0.0f);
    setPlain(processor, "mix", 100.0f);
    setPlain(processor, "fog", 0.0f);
    setPlain(processor, "chatter", 0.0f);
    setPlain(processor, "limit", 0.0f);
}

// A phrase: silence, then a burst of noise with a sharp start, then silence.
inline std::vector<float> noisePhrase(int total, int start, int length, float amplitude, unsigned seed = 3)
{
    std::vector<float> signal(static_cast<size_t>(total), 0.0f);
    unsigned state = seed;
    for (int i = start; i < start + length && i < total; ++i)
    {
        state = state * 1664525u + 1013904223u;
        signal[static_cast<size_t>(i)] = amplitude * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
    }
    return signal;
}

} // namespace wnd::test
