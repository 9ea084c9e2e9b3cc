#pragma once

#include "lauvrin/processor/PluginProcessor.h"
#include "support/UiTest.h"

#include <memory>

namespace lvrtest
{
// The processor holds three chains of 32 units each: tests keep it on the heap.
inline std::unique_ptr<LauvrinProcessor> makeProcessor()
{
    return std::make_unique<LauvrinProcessor>();
}

using uitest::pumpUntil;

inline juce::RangedAudioParameter& slotParameter(LauvrinProcessor& processor, int slot, int value)
{
    return *processor.parameters.getParameter(LauvrinProcessor::slotParamId(slot, value));
}

// The processor's state as a host saves it, and a state loaded back.
inline juce::MemoryBlock saved(LauvrinProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    return blob;
}

inline void load(LauvrinProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
}

inline bool sameSound(const lauvrin::Rack& a, const lauvrin::Rack& b)
{
    if (a.numSlots != b.numSlots)
        return false;
    for (int s = 0; s < a.numSlots; ++s)
    {
        const auto &x = a.slots[s], &y = b.slots[s];
        if (x.type != y.type || x.variant != y.variant || x.mute != y.mute || x.solo != y.solo || x.locked != y.locked)
            return false;
        for (int m = 0; m < 4; ++m)
            if (x.value[m] != y.value[m] || x.lock[m] != y.lock[m])
                return false;
    }
    return true;
}
} // namespace lvrtest
