// The plug-in state the host keeps in its project: the parameter tree (with the preset name) as
// XML in the framework's wrapper. A state from a project is outside input: it is size-capped,
// checked and repaired before it replaces anything.
#include "common/FiniteNumber.h"
#include "common/SafeXml.h"
#include "sollweir/PluginProcessor.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The framework's wrapper: "VC2!", a 32-bit little-endian length, the UTF-8 text. Unwrapped here
// so the text goes through the guarded parser.
std::unique_ptr<juce::XmlElement> unwrapStateXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || std::memcmp (data, "VC2!", 4) != 0)
        return {};
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};
    return cskl::parseXmlSafely (juce::addBytesToPointer (data, 8), (size_t) std::min (sizeInBytes - 8, length));
}

// A stored value that is no finite number becomes the parameter's default; range clamping is the
// parameter's own.
void repairParameters (juce::XmlElement& root)
{
    for (auto* child : root.getChildIterator())
    {
        if (! cskl::tagNameIs (*child, "PARAM"))
            continue;
        child->setTagName ("PARAM");
        const auto id = child->getStringAttribute ("id");
        if (! child->hasAttribute ("value"))
            continue;
        const double value = cskl::parseFiniteOr (child->getStringAttribute ("value"), std::numeric_limits<double>::quiet_NaN());
        if (std::isnan (value))
            child->setAttribute ("value", (double) slw::params::defaultOf (id));
    }
}
} // namespace

void SollweirProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    juce::ValueTree copy;
    {
        const juce::ScopedLock scope (presets.nameLock);
        copy = state.copyState();
    }
    if (const auto xml = copy.createXml())
        copyXmlToBinary (*xml, destination);
}

void SollweirProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    sounds.restore (data, sizeInBytes);
}

void SollweirProcessor::restoreState (const void* data, int sizeInBytes)
{
    auto xml = unwrapStateXml (data, sizeInBytes);
    if (xml == nullptr || ! cskl::tagNameIs (*xml, "Sollweir"))
        return;
    xml->setTagName ("Sollweir"); // another letter case is accepted; the tree keeps its own
    repairParameters (*xml);

    const auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;
    const juce::ScopedLock scope (presets.nameLock);
    state.replaceState (tree);
}
