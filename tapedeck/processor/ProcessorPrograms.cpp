// The host's program list: the factory presets, and the name of the current sound.
#include "tapedeck/processor/TapeDoublerProcessor.h"

int TapeDoublerProcessor::getNumPrograms()
{
    return (int) factoryPresets.size();
}

int TapeDoublerProcessor::getCurrentProgram()
{
    // A host reads back the program it has just chosen, loaded or not.
    if (const int waiting = sounds.programWaiting(); waiting >= 0)
        return waiting;
    return currentProgram.load();
}

const juce::String TapeDoublerProcessor::getProgramName (int index)
{
    if (! juce::isPositiveAndBelow (index, getNumPrograms()))
        return {};

    return factoryPresets[(size_t) index].name;
}

void TapeDoublerProcessor::changeProgramName (int, const juce::String&) {}

void TapeDoublerProcessor::setCurrentProgram (int index)
{
    if (juce::isPositiveAndBelow (index, getNumPrograms()))
        sounds.chooseProgram (index);
}

void TapeDoublerProcessor::loadProgram (int index)
{
    const Preset& preset = factoryPresets[(size_t) index];
    currentProgram = index;
    setPresetName (preset.name);

    // A preset names only what differs from the defaults. No gestures: the host
    // chose the program, or the editor announces the change itself.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    for (const auto& [id, value] : preset.values)
        if (auto* parameter = parameters.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::String TapeDoublerProcessor::getPresetName() const
{
    const std::lock_guard<std::mutex> lock (presetNameLock);
    return presetName;
}

void TapeDoublerProcessor::setPresetName (const juce::String& name)
{
    const std::lock_guard<std::mutex> lock (presetNameLock);
    presetName = name;
}
