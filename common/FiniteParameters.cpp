/*
 * Binds each ranged parameter's raw value to a reader that remembers its last finite value, and
 * finds readers by ID.
 */
#include "common/FiniteParameters.h"

#include <cmath>

namespace cskl
{
void FiniteParameter::bind (const std::atomic<float>* rawValue, float defaultValue) noexcept
{
    raw = rawValue;
    // The fallback must itself be finite, so a non-finite default becomes 0.
    lastFinite.store (std::isfinite (defaultValue) ? defaultValue : 0.0f, std::memory_order_relaxed);
}

float FiniteParameter::load() const noexcept
{
    if (raw == nullptr)
        return lastFinite.load (std::memory_order_relaxed);

    const float value = raw->load (std::memory_order_relaxed);
    if (std::isfinite (value))
    {
        lastFinite.store (value, std::memory_order_relaxed);
        return value;
    }
    return lastFinite.load (std::memory_order_relaxed);
}

FiniteParameters::FiniteParameters (juce::AudioProcessorValueTreeState& tree)
{
    const auto& parameters = tree.processor.getParameters();
    values = std::make_unique<FiniteParameter[]> ((size_t) parameters.size());

    for (auto* parameter : parameters)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;
        // Taken before the add, so an ID and its reader share one index; skipped parameters leave
        // unused readers at the array's end.
        const auto index = (size_t) ids.size();
        ids.add (ranged->paramID);
        values[index].bind (tree.getRawParameterValue (ranged->paramID),
                            ranged->convertFrom0to1 (ranged->getDefaultValue()));
    }
}

const FiniteParameter& FiniteParameters::operator[] (const juce::String& id) const noexcept
{
    const int index = ids.indexOf (id);
    jassert (index >= 0);
    // unknown is never bound, so its load() returns the initial 0.
    return index >= 0 ? values[(size_t) index] : unknown;
}
} // namespace cskl
