#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace pln
{

// The root properties of the parameter tree's state that are not parameters (the other A/B sound,
// the heard slot, the preset name, the seed, the auto-morph origin), behind one lock. The message
// thread writes them while a host may save or load the state on a thread of its own; every read
// and write of them, and the copy and the replacement of the whole state, go through this lock.
// The audio thread never touches it.
class StateProperties
{
public:
    explicit StateProperties(juce::AudioProcessorValueTreeState& tree);

    juce::var get(const juce::Identifier& name) const;
    bool has(const juce::Identifier& name) const;
    // Listeners of the tree hear the change (only when the value differs, as ValueTree does).
    void set(const juce::Identifier& name, const juce::var& value);
    void remove(const juce::Identifier& name);

    // The whole state with every parameter's current value, for saving.
    juce::ValueTree copyState() const;
    // Replaces the whole state; the parameters follow their PARAM children.
    void replaceState(const juce::ValueTree& state);

private:
    juce::AudioProcessorValueTreeState& tree;
    juce::CriticalSection lock;
};

} // namespace pln
