/*
 * Keeps the state properties in a locked set and mirrors them into the parameter tree's root. Each
 * change updates the set first, then writes the root at once or schedules that write, depending on
 * the calling thread. Saving reads the set, so it does not wait for the mirror.
 */
#include "StateProperties.h"

namespace pln
{

// update is the last member declared, so it is destroyed before the set and lock its callback
// uses.
StateProperties::StateProperties(const cskl::MessageThreadGate& g, juce::AudioProcessorValueTreeState& t)
    : tree(t), update(g, [this] { handleAsyncUpdate(); })
{
}

juce::var StateProperties::get(const juce::Identifier& name) const
{
    const juce::ScopedLock scope(lock);
    return values[name];
}

bool StateProperties::has(const juce::Identifier& name) const
{
    const juce::ScopedLock scope(lock);
    return values.contains(name);
}

void StateProperties::set(const juce::Identifier& name, const juce::var& value)
{
    const juce::ScopedLock scope(lock);
    values.set(name, value);
    changed();
}

void StateProperties::remove(const juce::Identifier& name)
{
    const juce::ScopedLock scope(lock);
    values.remove(name);
    changed();
}

juce::ValueTree StateProperties::copyState() const
{
    const juce::ScopedLock scope(lock);
    auto copy = tree.copyState(); // a tree of its own: nobody listens to it
    // The root may lag behind a set made on another thread, so its properties are dropped and
    // filled from values.
    copy.removeAllProperties(nullptr);
    for (const auto& property : values)
        copy.setProperty(property.name, property.value, nullptr);
    return copy;
}

void StateProperties::replaceAll(const juce::ValueTree& state)
{
    const juce::ScopedLock scope(lock);
    values.clear();
    for (int i = 0; i < state.getNumProperties(); ++i)
    {
        const auto name = state.getPropertyName(i);
        values.set(name, state.getProperty(name));
    }
    changed();
}

void StateProperties::showInTree()
{
    const juce::ScopedLock scope(lock);
    update.cancelPendingUpdate();
    writeToTree();
}

// Callers hold the lock, because writeToTree reads values.
void StateProperties::changed()
{
    // A thread holding the message manager's lock stands in for the message thread.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        update.cancelPendingUpdate();
        writeToTree();
    }
    else
    {
        update.triggerAsyncUpdate();
    }
}

void StateProperties::handleAsyncUpdate()
{
    // Writes the values as they stand now, not as they were when triggered, so a late update
    // cannot bring back an older value.
    const juce::ScopedLock scope(lock);
    writeToTree();
}

void StateProperties::writeToTree()
{
    auto& root = tree.state;
    // Counts down because removing a property shifts the ones after it.
    for (int i = root.getNumProperties(); --i >= 0;)
        if (!values.contains(root.getPropertyName(i)))
            root.removeProperty(root.getPropertyName(i), nullptr);
    for (const auto& property : values)
        root.setProperty(property.name, property.value, nullptr);
}

} // namespace pln
