#include "PluginProcessor.h"

#include "lauvrin/engine/Rolls.h"

#include <algorithm>
#include <cmath>

// Every change of the rack ends in one commit: it hands the rack to the audio thread (through
// rackVersion), publishes its structure for the texts and the editor, and marks its values for
// the host parameters. All of it runs with rackLock held by the caller.

void LauvrinProcessor::publishLocked()
{
    lauvrin::assignColours(rack, palette);
    rackView[0].store(rack.numSlots);
    for (int s = 0; s < lauvrin::Rack::kMaxSlots; ++s)
    {
        rackView[static_cast<std::size_t>(1 + s)].store(rack.slots[s].type);
        rackView[static_cast<std::size_t>(7 + s)].store(rack.slots[s].variant);
    }
    modified.store(true);
    needsSync.store(true);
    rackVersion.fetch_add(1); // last: whoever sees the new version also sees the view above
}

void LauvrinProcessor::giveFreshUidsLocked(lauvrin::Rack& incoming)
{
    for (int s = 0; s < incoming.numSlots; ++s)
    {
        incoming.slots[s].uid = uids.next();
        incoming.slots[s].colour = -1;
    }
}

void LauvrinProcessor::rollLocked(juce::Random& generator, double now)
{
    if (settings.heatMode == 0)
    {
        const double dt = std::max(0.0, now - lastRollTime);
        float level = static_cast<float>(std::exp2(-dt / 3.0)) * heatLevel; // halves every 3 s
        if (dt < 1.2)
            level += 0.22f;
        heatLevel = std::clamp(level, 0.0f, 1.0f);
    }
    else
    {
        heatLevel = settings.heatMode == 3 ? 1.0f : settings.heatMode == 2 ? 0.5f : 0.0f;
    }
    lastRollTime = now;

    rack = lauvrin::rollRack(rack, generator, std::max(0.0f, heatLevel), settings, uids);
    ++structureCount;
    structureView.store(structureCount);
    nextGlide = settings.glide;
    publishLocked();
}

void LauvrinProcessor::mutateLocked(juce::Random& generator, float amount)
{
    if (lauvrin::mutateRack(rack, generator, amount, !settings.keepOrder))
        ++typeCount;
    nextGlide = settings.glide;
    publishLocked();
}

void LauvrinProcessor::commitLocked(Change, float glide)
{
    nextGlide = glide; // a change of values moves no counter
    publishLocked();
}

bool LauvrinProcessor::commitEditLocked(Change kind, const lauvrin::Rack& before)
{
    lauvrin::sanitise(rack);
    if (rack.numSlots < 3)
    {
        rack = before;
        return false;
    }
    bool newPatch = kind == Change::structure || rack.numSlots != before.numSlots;
    for (int s = 0; !newPatch && s < rack.numSlots; ++s)
        newPatch = rack.slots[s].type != before.slots[s].type || rack.slots[s].variant != before.slots[s].variant;
    for (int s = 0; s < rack.numSlots; ++s)
        if (rack.slots[s].uid == 0)
            rack.slots[s].uid = uids.next();
    if (newPatch)
        ++typeCount;
    nextGlide = kind == Change::values || kind == Change::muteOrSolo ? 0.03f : 0.05f;
    publishLocked();
    return true;
}
