#include "PluginProcessor.h"

#include "common/FiniteNumber.h"
#include "common/SafeXml.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// The saved state: the parameter tree's state as XML in the framework's binary wrapper
// ("VC2!", a 32-bit little-endian length, the text and a zero byte). A state from a project is
// outside input: it is checked, size-capped and repaired before it replaces anything.
namespace
{

constexpr char kMagic[4] = {'V', 'C', '2', '!'};
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// Gives every PARAM child the exact tag that the parameter tree looks for, and puts each
// parameter's default in place of a value that is not a finite number. The tree finds a
// parameter's child by its id alone, so any other element naming a parameter is dropped: only
// PARAM children set values.
void repairParameters(juce::XmlElement& root, juce::AudioProcessorValueTreeState& tree, bool& hasMorph)
{
    juce::Array<juce::XmlElement*> strangers;
    for (auto* child : root.getChildIterator())
        if (!cskl::tagNameIs(*child, "PARAM") && child->hasAttribute("id"))
            strangers.add(child);
    for (auto* stranger : strangers)
        root.removeChildElement(stranger, true);

    for (auto* child : root.getChildIterator())
    {
        if (!cskl::tagNameIs(*child, "PARAM"))
            continue;
        child->setTagName("PARAM");
        const auto id = child->getStringAttribute("id");
        if (id == "morph")
            hasMorph = true;
        auto* parameter = tree.getParameter(id);
        if (parameter == nullptr || !child->hasAttribute("value"))
            continue;
        const double value = cskl::parseFiniteOr(child->getStringAttribute("value"), kNotANumber);
        if (std::isnan(value))
            child->setAttribute("value", parameter->convertFrom0to1(parameter->getDefaultValue()));
    }
}

} // namespace

void PellonarProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    if (const auto xml = properties.copyState().createXml())
        copyXmlToBinary(*xml, destination);
}

void PellonarProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    sounds.restore(data, sizeInBytes);
}

void PellonarProcessor::restoreState(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return;
    const auto* bytes = static_cast<const char*>(data);
    if (std::memcmp(bytes, kMagic, sizeof(kMagic)) != 0)
        return;
    const auto storedLength = static_cast<juce::int32>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (storedLength <= 0)
        return;

    const auto length = std::min(storedLength, sizeInBytes - 8);
    auto xml = cskl::parseXmlSafely(bytes + 8, static_cast<size_t>(length));
    if (xml == nullptr || !cskl::tagNameIs(*xml, "Pellonar"))
        return;
    xml->setTagName("Pellonar"); // another letter case is accepted, the tree keeps its own

    const int rememberedSeed = engine.seed.load();
    bool hasMorph = false;
    repairParameters(*xml, tree, hasMorph);

    properties.replaceState(juce::ValueTree::fromXml(*xml));
    editsStale.exchange(true);

    if (!hasMorph)
        if (auto* morph = tree.getParameter("morph"))
            morph->setValueNotifyingHost(presets.getSlot() == 1 ? 1.0f : 0.0f);

    updateOther();

    if (juce::MessageManager::existsAndIsCurrentThread())
        (void)presets.getUserNames();
    else
        userNamesRefresh.triggerAsyncUpdate();

    const bool hasOrigin = properties.has("autoOrigin");
    setMorphOrigin(hasOrigin ? cskl::parseFiniteOr(properties.get("autoOrigin").toString(), 0.0) : 0.0);

    // A seed that is missing or not a whole number in 0..2^31-1 counts as missing.
    const double stored = properties.has("seed") ? cskl::parseFiniteOr(properties.get("seed").toString(), -1.0) : -1.0;
    if (stored >= 0.0 && stored <= 2147483647.0 && stored == std::floor(stored))
    {
        engine.seed.store(static_cast<int>(stored));
    }
    else
    {
        properties.set("seed", rememberedSeed);
        engine.seed.store(rememberedSeed);
    }
}
