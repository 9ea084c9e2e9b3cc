#include "StateProperties.h"

namespace pln
{

StateProperties::StateProperties(juce::AudioProcessorValueTreeState& t) : tree(t) {}

juce::var StateProperties::get(const juce::Identifier& name) const
{
    const juce::ScopedLock scope(lock);
    return tree.state.getProperty(name);
}

bool StateProperties::has(const juce::Identifier& name) const
{
    const juce::ScopedLock scope(lock);
    return tree.state.hasProperty(name);
}

void StateProperties::set(const juce::Identifier& name, const juce::var& value)
{
    const juce::ScopedLock scope(lock);
    tree.state.setProperty(name, value, nullptr);
}

void StateProperties::remove(const juce::Identifier& name)
{
    const juce::ScopedLock scope(lock);
    tree.state.removeProperty(name, nullptr);
}

juce::ValueTree StateProperties::copyState() const
{
    const juce::ScopedLock scope(lock);
    return tree.copyState();
}

void StateProperties::replaceState(const juce::ValueTree& state)
{
    const juce::ScopedLock scope(lock);
    tree.replaceState(state);
}

} // namespace pln
