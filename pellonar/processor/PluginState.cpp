#include "PluginProcessor.h"

#include "ScopedHold.h"
#include "common/FiniteNumber.h"
#include "common/PluginStateXml.h"
#include "common/SafeXml.h"

#include <cmath>

// The saved state: the parameter tree's state as XML in the framework's binary wrapper
// ("VC2!", a 32-bit little-endian length, the text and a zero byte). A state from a project is
// outside input: it is checked, size-capped and repaired before it replaces anything.
//
// A state loads on the thread the host restores it on: it sets the parameters, the state's
// properties, the engine's sounds and atomics, so what the host saves or renders right after its
// call is what it restored. The tree the window watches takes the properties over in showLoaded.
namespace
{

const juce::Identifier kRootType{"Pellonar"};
const juce::Identifier kParameterType{"PARAM"};

// Gives every PARAM child, in any letter case, the exact tag the parameter tree looks for; any
// other element never sets a parameter. True when one of them names the morph.
bool tagParameters(juce::XmlElement& root)
{
    bool hasMorph = false;
    for (auto* child : root.getChildIterator())
    {
        if (!cskl::tagNameIs(*child, "PARAM"))
            continue;
        child->setTagName("PARAM");
        hasMorph = hasMorph || child->getStringAttribute("id") == "morph";
    }
    return hasMorph;
}

void setParameterChild(juce::ValueTree& repaired, const juce::String& id, double plain)
{
    for (auto child : repaired)
        if (child.hasType(kParameterType) && child.getProperty("id").toString() == id)
            child.setProperty("value", plain, nullptr);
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
    auto xml = cskl::unwrapStateXml(data, sizeInBytes);
    if (xml == nullptr || !cskl::tagNameIs(*xml, "Pellonar"))
        return;
    const bool hasMorph = tagParameters(*xml);
    // Another letter case of the root is accepted; the repaired tree has the tree's own.
    auto repaired = cskl::repairedParameterTree(juce::ValueTree::fromXml(*xml), kRootType, tree);

    const int rememberedSeed = engine.seed.load();
    properties.replaceAll(repaired);
    editsStale.exchange(true);

    // A state without a morph position plays the slot it hears.
    if (!hasMorph)
        setParameterChild(repaired, "morph", presets.getSlot() == 1 ? 1.0 : 0.0);

    {
        // The audio thread keeps the sound it has until the parameters and the other sound are in.
        const pln::ScopedHold hold(engine.hold);
        cskl::setParametersFrom(repaired, tree);
        updateOther();
    }

    // The host's program query touches no file: whether the restored name is a user preset is
    // looked up now.
    presets.learnWhetherUserName(presets.getCurrentName());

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

void PellonarProcessor::showLoaded()
{
    properties.showInTree();
    otherMailbox.deliverWaiting();
}
