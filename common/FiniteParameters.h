#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace cskl
{
// One parameter's plain value as the audio code reads it. A host may send NaN or infinity through
// setValue and the framework passes it on into the raw value; read through here such a value is
// the last finite one read before (the default before there was one), so no ramp, filter or
// float-to-int conversion downstream ever sees it and the sound comes back with the next good value.
// Any thread: atomic loads and stores only.
class FiniteParameter
{
public:
    FiniteParameter() = default;
    FiniteParameter (const FiniteParameter&) = delete;
    FiniteParameter& operator= (const FiniteParameter&) = delete;

    void bind (const std::atomic<float>* rawValue, float defaultValue) noexcept;
    float load() const noexcept;

private:
    const std::atomic<float>* raw = nullptr;
    mutable std::atomic<float> lastFinite { 0.0f };
};

// A FiniteParameter for every parameter of a tree, made once when the processor is built.
class FiniteParameters
{
public:
    explicit FiniteParameters (juce::AudioProcessorValueTreeState& tree);

    // The parameter with this ID; an unknown ID is a programming error (asserted) and reads 0.
    const FiniteParameter& operator[] (const juce::String& id) const noexcept;

private:
    juce::StringArray ids;
    std::unique_ptr<FiniteParameter[]> values;
    FiniteParameter unknown;
};
} // namespace cskl
