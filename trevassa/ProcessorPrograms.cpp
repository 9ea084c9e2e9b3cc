// The host's program list: the factory presets, and the name of the current sound.
#include "trevassa/FactoryPresets.h"
#include "trevassa/PluginProcessor.h"

int TrevassaProcessor::getNumPrograms()
{
    return (int) getFactoryPresets().size();
}

int TrevassaProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

const juce::String TrevassaProcessor::getProgramName (int index)
{
    if (! juce::isPositiveAndBelow (index, getNumPrograms()))
        return {};

    return getFactoryPresets()[(size_t) index].name;
}

void TrevassaProcessor::changeProgramName (int, const juce::String&) {}

void TrevassaProcessor::setCurrentProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, getNumPrograms()))
        return;

    const Preset& preset = getFactoryPresets()[(size_t) index];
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

juce::String TrevassaProcessor::getPresetName() const
{
    const std::lock_guard<std::mutex> lock (presetNameLock);
    return presetName;
}

void TrevassaProcessor::setPresetName (const juce::String& name)
{
    const std::lock_guard<std::mutex> lock (presetNameLock);
    presetName = name;
}
