#pragma once

#include "common/GatedCallbacks.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace pln
{

// The root properties of the parameter tree's state that are not parameters (the other A/B sound,
// the heard slot, the preset name, the seed, the auto-morph origin), behind one lock. The message
// thread writes them while a host may save or load the state on a thread of its own; every read
// and write of them, and the copy and the replacement of the whole state, go through this lock.
// The audio thread never touches it.
//
// The parameter tree's ValueTree belongs to the message thread: the tree's own timer writes the
// parameter values into it there, and JUCE only allows copyState() and replaceState() from other
// threads (two threads notifying the tree's listeners at once corrupt its listener list). So the
// properties themselves live here, and the tree's root carries a copy of them that is written on
// the message thread only (or by a thread holding the message manager's lock): at once when set
// there, shortly after when set on another thread, and at once by showInTree after a load.
class StateProperties final
{
public:
    // The tree's root is written on the message thread through `gate` (the processor's).
    StateProperties(const cskl::MessageThreadGate& gate, juce::AudioProcessorValueTreeState& tree);

    juce::var get(const juce::Identifier& name) const;
    bool has(const juce::Identifier& name) const;
    // Listeners of the tree hear the change on the message thread (only when the value differs,
    // as ValueTree does).
    void set(const juce::Identifier& name, const juce::var& value);
    void remove(const juce::Identifier& name);

    // The whole state with every parameter's current value, for saving.
    juce::ValueTree copyState() const;
    // Replaces every property with the root properties of `state` (its children are left to the
    // caller). Any thread but the audio thread; the tree hears it as `set` says.
    void replaceAll(const juce::ValueTree& state);
    // Message thread: the tree's root takes the properties over now, not at the next update.
    void showInTree();

private:
    void handleAsyncUpdate();
    // Message thread, under the lock: the tree's root properties become `values`.
    void writeToTree();
    void changed();

    juce::AudioProcessorValueTreeState& tree;
    juce::CriticalSection lock;
    juce::NamedValueSet values;
    cskl::GatedAsyncUpdater update;
};

} // namespace pln
