#include "PluginProcessor.h"

#include "common/FiniteNumber.h"
#include "common/ProductVersion.h"
#include "common/SafeXml.h"
#include "lauvrin/engine/FactoryRacks.h"
#include "lauvrin/engine/RackTree.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The saved state: a "LauvrinState" tree with the look, the hood, the roll settings, the preset
// name and the rack (with mute and solo), as XML in the framework's binary wrapper. A state from a
// project is outside input: a blob that fails any check changes nothing.
namespace
{
double number(const juce::ValueTree& tree, const juce::Identifier& id, double fallback)
{
    return tree.hasProperty(id) ? cskl::parseFiniteOr(tree[id].toString(), fallback) : fallback;
}

bool flag(const juce::ValueTree& tree, const juce::Identifier& id, bool fallback)
{
    return tree.hasProperty(id) ? static_cast<bool>(tree[id]) : fallback;
}
} // namespace

void LauvrinProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    const auto copied = settingsCopy();
    juce::ValueTree state("LauvrinState");
    state.setProperty("version", CASKEREL_PRODUCT_VERSION, nullptr);
    state.setProperty("look", look.load(), nullptr);
    state.setProperty("hood", hoodOpen.load(), nullptr);
    state.setProperty("heatMode", copied.heatMode, nullptr);
    state.setProperty("keepLockedFx", copied.keepLockedFx, nullptr);
    state.setProperty("keepLockedValues", copied.keepLockedValues, nullptr);
    state.setProperty("keepOrder", copied.keepOrder, nullptr);
    state.setProperty("glide", static_cast<double>(copied.glide), nullptr);
    state.setProperty("tail", static_cast<double>(copied.tail), nullptr);
    state.setProperty("preset", modified.load() ? juce::String() : presetNameCopy(), nullptr);
    state.appendChild(lauvrin::rackToTree(rackAsTheHostHasIt(), true), nullptr);
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destination);
}

void LauvrinProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    sounds.restore(data, sizeInBytes);
}

void LauvrinProcessor::restoreState(const void* data, int sizeInBytes)
{
    const auto xml = cskl::parseStateBlobSafely(data, sizeInBytes);
    if (xml == nullptr)
        return;
    const auto state = juce::ValueTree::fromXml(*xml);
    if (!state.hasType("LauvrinState"))
        return;
    lauvrin::Rack read;
    if (!lauvrin::rackFromTree(state.getChildWithName("Rack"), read))
        return; // nothing has changed so far

    look.store(static_cast<int>(std::clamp(number(state, "look", 0.0), 0.0, 2.0)));
    hoodOpen.store(flag(state, "hood", true));

    lauvrin::Settings restored;
    restored.keepLockedFx = flag(state, "keepLockedFx", true);
    restored.keepLockedValues = flag(state, "keepLockedValues", true);
    restored.keepOrder = flag(state, "keepOrder", false);
    restored.heatMode = static_cast<int>(std::clamp(number(state, "heatMode", 0.0), 0.0, 3.0));
    restored.glide = static_cast<float>(std::clamp(number(state, "glide", 1.5), 0.05, 6.0));
    restored.tail = static_cast<float>(std::clamp(number(state, "tail", 4.0), 0.1, 10.0));
    const auto preset = state.getProperty("preset").toString();
    const int matched = lauvrin::presets::factoryIndexOf(preset);

    int version = -1;
    {
        const juce::SpinLock::ScopedLockType lock(rackLock);
        settings = restored;
        giveFreshUidsLocked(read);
        rack = read;
        heatLevel = rack.heat;
        presetName = preset;
        hardLoad = true;
        nextGlide = settings.glide;
        publishLocked();
        version = rackVersion.load();
        deferredCount = 0; // undo steps of earlier loads go with the rest of the history
    }
    modified.store(false);
    factoryIndex.store(matched);
    if (matched >= 0)
    {
        // A state saved under a program's name holds that program as it was loaded.
        currentProgram.store(matched);
        programVersion.store(version);
    }

    // What the slot parameters held until now is the old sound. A host may still pass it back
    // after this restore: Ardour forwards the values a new instance reported before its state
    // came (its first roll's) to the audio thread with the first block after it. Such a value
    // must not be taken into the restored rack.
    for (int k = 0; k < kSlotParams; ++k)
    {
        const auto index = static_cast<std::size_t>(k);
        const float held = slotParams[index]->load();
        const bool replaced = k / 4 < read.numSlots && std::isfinite(held)
                              && std::abs(held - read.slots[k / 4].value[k % 4]) > 1.0e-5f;
        replacedByRestore[index].store(replaced ? held : std::numeric_limits<float>::quiet_NaN());
    }

    // The host hears the restored values before the restore returns, on whatever thread it
    // restores: a host that reads the values back right after (VST3 does) must not find the
    // ones from before, nor have the timer's later push race its own reading.
    needsSync.store(false);
    syncParameters();

    // The lists belong to the message thread: it empties them after the load (showLoaded).
    historyClearPending.store(true);
}
