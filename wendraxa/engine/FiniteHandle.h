#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>

namespace wnd
{

// A parameter's raw value as the audio thread reads it. A host may hand over NaN or infinity;
// such a value is replaced by the last finite one read (the default before the first).
class FiniteHandle
{
public:
    void bind(juce::AudioProcessorValueTreeState& tree, const char* id)
    {
        raw = tree.getRawParameterValue(id);
        jassert(raw != nullptr);
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(tree.getParameter(id)))
            last = parameter->convertFrom0to1(parameter->getDefaultValue());
    }

    float get() noexcept
    {
        const float value = raw->load(std::memory_order_relaxed);
        if (std::isfinite(value))
            last = value;
        return last;
    }

    bool on() noexcept { return get() > 0.5f; }

private:
    std::atomic<float>* raw = nullptr;
    float last = 0.0f;
};

} // namespace wnd
