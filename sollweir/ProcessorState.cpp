// The plug-in state the host keeps in its project: the parameters and the preset name as XML in
// the framework's wrapper. A state from a project is outside input: it is size-capped, checked and
// repaired before it replaces anything. Both directions run on any thread but the audio thread and
// read or write only the parameters and the stored name, never the parameter tree the window
// watches, so a host saves what it has just restored or chosen whatever the message thread does.
#include "common/PluginStateXml.h"
#include "common/SafeXml.h"
#include "sollweir/PluginProcessor.h"

namespace
{
const juce::Identifier stateType { "Sollweir" };
const juce::Identifier parameterType { "PARAM" };
} // namespace

void SollweirProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    // The same tree the parameter tree would save: the name, then a PARAM per parameter.
    juce::ValueTree tree (stateType);
    if (const auto name = presets.getStoredName())
        tree.setProperty (slw::Presets::nameProperty, *name, nullptr);
    for (auto* parameter : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            juce::ValueTree child (parameterType);
            child.setProperty ("id", ranged->paramID, nullptr);
            child.setProperty ("value", (double) ranged->convertFrom0to1 (ranged->getValue()), nullptr);
            tree.appendChild (child, nullptr);
        }
    }
    if (const auto xml = tree.createXml())
        copyXmlToBinary (*xml, destination);
}

void SollweirProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    sounds.restore (data, sizeInBytes);
}

void SollweirProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto xml = cskl::unwrapStateXml (data, sizeInBytes);
    if (xml == nullptr || ! cskl::tagNameIs (*xml, stateType.toString()))
        return;
    // Tags in another letter case are accepted.
    for (auto* child : xml->getChildIterator())
        if (cskl::tagNameIs (*child, parameterType.toString()))
            child->setTagName (parameterType.toString());

    const auto stored = juce::ValueTree::fromXml (*xml);
    if (! stored.isValid())
        return;
    // A value that is missing or no finite number is the parameter's default; range clamping as
    // the parameter's own.
    cskl::setParametersFrom (cskl::repairedParameterTree (stored, stateType, state), state);

    if (const auto* name = stored.getPropertyPointer (slw::Presets::nameProperty))
        presets.storeName (name->toString());
    else
        presets.forgetName();
}
