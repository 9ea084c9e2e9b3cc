// The plug-in state the host keeps in its project: the parameter tree with the
// program index and the preset name.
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
    parameters.replaceState (cskl::repairedParameterTree (stored, parameters.state.getType(), parameters));
}
