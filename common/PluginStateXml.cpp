/*
 * Turns a host's saved bytes back into parameter values in three steps. The blob's header is
 * checked and its text parsed to XML; a stored tree is copied and repaired against the live
 * parameters; the repaired values are then sent to those parameters. Repair and sending share one
 * clamp, so both read a stored value the same way.
 */
#include "common/PluginStateXml.h"

#include "common/FiniteNumber.h"
#include "common/SafeXml.h"

#include <set>

namespace cskl
{
namespace
{
const juce::Identifier parameterType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

// The default is held as 0 to 1, so it is converted to the parameter's own units before it stands
// in for a missing value. Clamping comes last: in a range of 0 to 10, a stored 12 gives 10.
float finiteInRange (const juce::var* stored, const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    const double defaultValue = range.convertFrom0to1 (parameter.getDefaultValue());
    const double value = stored != nullptr ? parseFiniteOr (stored->toString(), defaultValue) : defaultValue;
    return (float) juce::jlimit ((double) range.start, (double) range.end, value);
}
} // namespace

std::unique_ptr<juce::XmlElement> unwrapStateXml (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    // A length of 0x80000000 or more turns negative here and is refused below.
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    // The smaller size wins, so a 20-byte blob claiming 100 bytes hands over 12.
    return parseXmlSafely (juce::addBytesToPointer (data, 8), (size_t) std::min (sizeInBytes - 8, length));
}

juce::ValueTree repairedParameterTree (const juce::ValueTree& stored, const juce::Identifier& type,
                                       juce::AudioProcessorValueTreeState& parameters)
{
    juce::ValueTree tree (type);
    tree.copyPropertiesAndChildrenFrom (stored, nullptr);

    std::set<juce::String> mentioned;

    for (auto child : tree)
    {
        if (! child.hasType (parameterType))
            continue;

        const auto id = child.getProperty (idProperty).toString();

        // A child whose id matches no parameter stays in the copy as it was.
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

void setParametersFrom (const juce::ValueTree& repaired, juce::AudioProcessorValueTreeState& parameters)
{
    for (const auto& child : repaired)
    {
        if (! child.hasType (parameterType))
            continue;

        // setValueNotifyingHost takes 0 to 1, hence the conversion; with duplicate ids the last
        // child wins.
        if (auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString()))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (finiteInRange (child.getPropertyPointer (valueProperty), *parameter)));
    }
}
} // namespace cskl
