// The plug-in state the host keeps in its project: the parameter tree with the
// program index and the preset name.
#include "common/FiniteNumber.h"
#include "common/SafeXml.h"
#include "tapedeck/processor/TapeDoublerProcessor.h"

#include <set>

namespace
{
    const juce::Identifier programProperty { "program" };
    const juce::Identifier presetNameProperty { "presetName" };
    const juce::Identifier parameterType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

    // The framework's state wrapper: "VC2!", a 32-bit little-endian length, the
    // UTF-8 text. Unwrapped here so the text goes through the guarded parser.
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

    float finiteInRange (const juce::var* stored, const juce::RangedAudioParameter& parameter)
    {
        const auto& range = parameter.getNormalisableRange();
        const double defaultValue = range.convertFrom0to1 (parameter.getDefaultValue());
        const double value = stored != nullptr ? cskl::parseFiniteOr (stored->toString(), defaultValue) : defaultValue;
        return (float) juce::jlimit ((double) range.start, (double) range.end, value);
    }

    // A copy of the stored tree that the parameter tree can take over: the tree
    // type in its own letter case, every value a finite number inside its
    // parameter's range, and every parameter mentioned (one the stored tree
    // leaves out returns to its default).
    juce::ValueTree cleanedTree (const juce::ValueTree& stored, juce::AudioProcessorValueTreeState& parameters)
    {
        juce::ValueTree tree (parameters.state.getType());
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
    const auto xml = unwrapStateXml (data, sizeInBytes);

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
    parameters.replaceState (cleanedTree (stored, parameters));
}
