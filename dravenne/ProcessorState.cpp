// The host's programs (the factory table) and the plug-in state the host keeps in its project:
// the parameter tree with the loaded preset's program, name and sound.
#include "common/FiniteNumber.h"
#include "common/SafeXml.h"
#include "dravenne/FactoryPresets.h"
#include "dravenne/PluginProcessor.h"

#include <set>

namespace
{
const juce::Identifier stateType { "Dravenne" };
const juce::Identifier programProperty { "program" };
const juce::Identifier presetNameProperty { "presetName" };
const juce::Identifier presetSoundProperty { "presetSound" };
const juce::Identifier parameterType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

// The framework's state wrapper: "VC2!", a 32-bit little-endian length, the UTF-8 text.
// Unwrapped here so the text goes through the guarded parser.
std::unique_ptr<juce::XmlElement> unwrapStateXml (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    return cskl::parseXmlSafely (juce::addBytesToPointer (data, 8), (size_t) std::min (sizeInBytes - 8, length));
}

// A stored value as the parameter can hold it: a non-finite one (or none) is its default.
float finiteInRange (const juce::var* stored, const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    const double defaultValue = range.convertFrom0to1 (parameter.getDefaultValue());
    const double value = stored != nullptr ? cskl::finiteOr (stored->toString().getDoubleValue(), defaultValue) : defaultValue;
    return (float) juce::jlimit ((double) range.start, (double) range.end, value);
}

// The stored tree with every parameter value a finite number in its range; a parameter the
// stored tree leaves out returns to its default.
juce::ValueTree cleanedTree (const juce::ValueTree& stored, juce::AudioProcessorValueTreeState& parameters)
{
    juce::ValueTree tree (stateType);
    tree.copyPropertiesAndChildrenFrom (stored, nullptr);

    std::set<juce::String> mentioned;

    for (auto child : tree)
    {
        if (! child.hasType (parameterType))
            continue;

        const auto id = child.getProperty (idProperty).toString();

        if (auto* parameter = parameters.getParameter (id))
        {
            child.setProperty (valueProperty, finiteInRange (child.getPropertyPointer (valueProperty), *parameter), nullptr);
            mentioned.insert (id);
        }
    }

    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || mentioned.count (ranged->paramID) != 0)
            continue;

        juce::ValueTree child (parameterType);
        child.setProperty (idProperty, ranged->paramID, nullptr);
        child.setProperty (valueProperty, finiteInRange (nullptr, *ranged), nullptr);
        tree.appendChild (child, nullptr);
    }

    return tree;
}

juce::String soundText (const dvn::Sound& sound)
{
    juce::StringArray values;

    for (const float value : sound)
        values.add (juce::String (value));

    return values.joinIntoString (" ");
}
} // namespace

int DravenneProcessor::getNumPrograms() { return dvnpresets::count; }

int DravenneProcessor::getCurrentProgram() { return std::max (0, currentProgram.load()); }

void DravenneProcessor::setCurrentProgram (int index)
{
    if (index >= 0 && index < dvnpresets::count)
        loadFactory (index);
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
    const auto xml = unwrapStateXml (data, sizeInBytes);

    if (xml == nullptr || ! cskl::tagNameIs (*xml, stateType.toString()))
        return;

    const auto stored = juce::ValueTree::fromXml (*xml);

    if (! stored.isValid())
        return;

    parameters.replaceState (cleanedTree (stored, parameters));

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
