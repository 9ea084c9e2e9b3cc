// The plug-in state the host keeps in its project: the parameter tree with the
// program index and the preset name. A state loads on whichever thread the host
// restores it from, so it sets the parameters and the guarded fields only; the
// window reads those on its own thread.
#include "common/FiniteNumber.h"
#include "common/PluginStateXml.h"
#include "common/SafeXml.h"
#include "tapedeck/processor/TapeDoublerProcessor.h"

namespace
{
    const juce::Identifier programProperty { "program" };
    const juce::Identifier presetNameProperty { "presetName" };
}

void TapeDoublerProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The copy takes the parameters' newest values, also those a host thread has just set.
    auto state = parameters.copyState();
    state.setProperty (programProperty, currentProgram.load(), nullptr);
    state.setProperty (presetNameProperty, getPresetName(), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TapeDoublerProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    sounds.restore (data, sizeInBytes);
}

void TapeDoublerProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto xml = cskl::unwrapStateXml (data, sizeInBytes);

    if (xml == nullptr || ! cskl::tagNameIs (*xml, product.stateType))
        return;

    const auto stored = juce::ValueTree::fromXml (*xml);

    if (! stored.isValid())
        return;

    const int lastProgram = getNumPrograms() - 1;
    int program = 0;

    if (const auto* text = stored.getPropertyPointer (programProperty))
        program = (int) juce::jlimit (-1.0, (double) lastProgram, cskl::parseFiniteOr (text->toString(), 0.0));

    juce::String name;

    if (const auto* text = stored.getPropertyPointer (presetNameProperty))
        name = text->toString();
    else if (program >= 0)
        name = getProgramName (program);

    currentProgram = program;
    setPresetName (name);
    // The parameter tree belongs to the message thread, which takes the new values over itself.
    cskl::setParametersFrom (cskl::repairedParameterTree (stored, product.stateType, parameters), parameters);
}
