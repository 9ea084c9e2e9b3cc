// The host's programs (the factory table) and the plug-in state the host keeps in its project:
// the parameter tree with the loaded preset's program, name and sound.
#include "common/FiniteNumber.h"
#include "common/PluginStateXml.h"
#include "common/SafeXml.h"
#include "dravenne/FactoryPresets.h"
#include "dravenne/PluginProcessor.h"

namespace
{
const juce::Identifier stateType { "Dravenne" };
const juce::Identifier programProperty { "program" };
const juce::Identifier presetNameProperty { "presetName" };
const juce::Identifier presetSoundProperty { "presetSound" };

juce::String soundText (const dvn::Sound& sound)
{
    juce::StringArray values;

    for (const float value : sound)
        values.add (juce::String (value));

    return values.joinIntoString (" ");
}
} // namespace

int DravenneProcessor::getNumPrograms() { return dvnpresets::count; }

int DravenneProcessor::getCurrentProgram()
{
    // A host reads back the program it has just chosen, loaded or not.
    if (const int waiting = sounds.programWaiting(); waiting >= 0)
        return waiting;
    return std::max (0, currentProgram.load());
}

void DravenneProcessor::setCurrentProgram (int index)
{
    if (index >= 0 && index < dvnpresets::count)
        sounds.chooseProgram (index);
}

const juce::String DravenneProcessor::getProgramName (int index)
{
    if (index < 0 || index >= dvnpresets::count)
        return {};

    return dvnpresets::factory()[(size_t) index].name;
}

void DravenneProcessor::changeProgramName (int, const juce::String&) {}

void DravenneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    {
        const std::lock_guard<std::mutex> hold (presetLock);
        state.setProperty (programProperty, currentProgram.load(), nullptr);
        state.setProperty (presetNameProperty, presetName, nullptr);
        state.setProperty (presetSoundProperty, soundText (loadedSound), nullptr);
    }

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void DravenneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    sounds.restore (data, sizeInBytes);
}

void DravenneProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto xml = cskl::unwrapStateXml (data, sizeInBytes);

    if (xml == nullptr || ! cskl::tagNameIs (*xml, stateType.toString()))
        return;

    const auto stored = juce::ValueTree::fromXml (*xml);

    if (! stored.isValid())
        return;

    // The parameters only: the parameter tree takes their values over on the message thread.
    cskl::setParametersFrom (cskl::repairedParameterTree (stored, stateType, parameters), parameters);

    int program = 0;

    if (const auto* text = stored.getPropertyPointer (programProperty))
        program = (int) juce::jlimit (-1.0, (double) dvnpresets::count - 1, cskl::finiteOr (text->toString().getDoubleValue(), 0.0));

    juce::String name;

    if (const auto* text = stored.getPropertyPointer (presetNameProperty))
        name = text->toString();
    else
        name = getProgramName (std::max (0, program));

    // Seven numbers are a sound saved before the mixes existed; any other count than seven or ten
    // makes the restored parameters the loaded sound. Two blanks in a row make an empty token.
    const auto tokens = juce::StringArray::fromTokens (stored.getProperty (presetSoundProperty).toString(), " ", "");
    dvn::Sound sound = currentSound();

    if (tokens.size() == 7 || tokens.size() == 10)
        for (size_t i = 0; i < sound.size(); ++i)
            sound[i] = i < (size_t) tokens.size() ? (float) cskl::finiteOr (tokens[(int) i].getDoubleValue(), (double) dvn::soundDefault (i))
                                                   : 100.0f;

    setPresetRecord (program, name, sound);
}
