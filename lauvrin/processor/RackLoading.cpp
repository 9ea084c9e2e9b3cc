#include "PluginProcessor.h"

#include "common/SafeXml.h"
#include "lauvrin/engine/FactoryRacks.h"
#include "lauvrin/engine/Presets.h"

// Whole racks coming in (factory racks, user preset files, undo and redo) and the undo history
// around them. The lists belong to the message thread; a load from another thread (a host's
// program choice or state, which load on the host's thread: sounds) parks its undo step under
// rackLock for the message thread to take over, at the latest in showLoaded.
namespace
{
constexpr int kMaxUndoSteps = 200;
constexpr float kLoadGlide = 0.05f;
constexpr float kRestoreGlide = 0.15f;

bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

void LauvrinProcessor::appendUndo(const lauvrin::Rack& replaced)
{
    undoRacks.push_back(replaced);
    if (static_cast<int>(undoRacks.size()) > kMaxUndoSteps)
        undoRacks.erase(undoRacks.begin());
    redoRacks.clear();
}

bool LauvrinProcessor::settleHistory()
{
    if (presetFileStale.exchange(false))
        presetFile = juce::File();
    if (historyClearPending.exchange(false))
    {
        undoRacks.clear();
        redoRacks.clear();
        const juce::SpinLock::ScopedLockType lock(rackLock);
        deferredCount = 0;
        return true;
    }
    std::array<lauvrin::Rack, kMaxDeferredSteps> parked;
    int parkedCount = 0;
    {
        const juce::SpinLock::ScopedLockType lock(rackLock);
        parkedCount = deferredCount;
        for (int i = 0; i < parkedCount; ++i)
            parked[static_cast<std::size_t>(i)] = deferredUndo[static_cast<std::size_t>(i)];
        deferredCount = 0;
    }
    for (int i = 0; i < parkedCount; ++i)
        appendUndo(parked[static_cast<std::size_t>(i)]);
    return false;
}

void LauvrinProcessor::loadRack(const lauvrin::Rack& loaded, const juce::String& name)
{
    const cskl::SoundLoader::Turn turn(sounds);
    installRack(loaded, name);
    pushLoadedRack();
}

int LauvrinProcessor::installRack(const lauvrin::Rack& loaded, const juce::String& name)
{
    auto incoming = loaded;
    lauvrin::sanitise(incoming);
    if (incoming.numSlots < 3)
        return -1;

    const bool messageThread = onMessageThread();
    if (messageThread)
        settleHistory();

    lauvrin::Rack replaced;
    int version = -1;
    {
        const juce::SpinLock::ScopedLockType lock(rackLock);
        replaced = rack;
        giveFreshUidsLocked(incoming);
        rack = incoming;
        presetName = name;
        ++structureCount;
        structureView.store(structureCount);
        nextGlide = kLoadGlide;
        publishLocked();
        version = rackVersion.load();
        if (!messageThread)
        {
            // Beyond the parking places the oldest parked step goes, as the list's own cap would.
            if (deferredCount == kMaxDeferredSteps)
            {
                for (int i = 1; i < kMaxDeferredSteps; ++i)
                    deferredUndo[static_cast<std::size_t>(i - 1)] = deferredUndo[static_cast<std::size_t>(i)];
                --deferredCount;
            }
            deferredUndo[static_cast<std::size_t>(deferredCount++)] = replaced;
        }
    }
    if (messageThread)
        appendUndo(replaced);
    modified.store(false);
    return version;
}

void LauvrinProcessor::restore(const lauvrin::Rack& stored)
{
    const juce::SpinLock::ScopedLockType lock(rackLock);
    bool same = stored.numSlots == rack.numSlots;
    for (int s = 0; same && s < stored.numSlots; ++s)
        same = stored.slots[s].type == rack.slots[s].type && stored.slots[s].variant == rack.slots[s].variant;

    auto copy = stored;
    for (int s = 0; s < copy.numSlots; ++s)
    {
        auto& slot = copy.slots[s];
        slot.mute = false;
        slot.solo = false;
        for (int c = 0; c < rack.numSlots; ++c)
        {
            if (rack.slots[c].uid == slot.uid)
            {
                slot.mute = rack.slots[c].mute;
                slot.solo = rack.slots[c].solo;
                break;
            }
        }
    }
    rack = copy;
    if (!same)
        ++typeCount;
    nextGlide = kRestoreGlide;
    publishLocked();
}

void LauvrinProcessor::undo()
{
    const cskl::SoundLoader::Turn turn(sounds);
    if (settleHistory() || undoRacks.empty())
        return;
    const auto stored = undoRacks.back();
    undoRacks.pop_back();
    redoRacks.push_back(rackCopy());
    restore(stored);
    pushLoadedRack();
}

void LauvrinProcessor::redo()
{
    const cskl::SoundLoader::Turn turn(sounds);
    if (settleHistory() || redoRacks.empty())
        return;
    const auto stored = redoRacks.back();
    redoRacks.pop_back();
    undoRacks.push_back(rackCopy());
    restore(stored);
    pushLoadedRack();
}

juce::File LauvrinProcessor::currentPresetFile()
{
    settleHistory();
    return presetFile;
}

int LauvrinProcessor::undoCount()
{
    settleHistory();
    return static_cast<int>(undoRacks.size());
}

int LauvrinProcessor::redoCount()
{
    settleHistory();
    return static_cast<int>(redoRacks.size());
}

bool LauvrinProcessor::applyFactoryPreset(int index)
{
    if (index < 0 || index >= static_cast<int>(lauvrin::presets::factory.size()))
        return false;
    // A host's job already holds its turn; the window's load takes one here.
    const cskl::SoundLoader::Turn turn(sounds);
    const int version =
        installRack(lauvrin::presets::factoryRack(index), lauvrin::presets::factory[static_cast<std::size_t>(index)].name);
    factoryIndex.store(index);
    currentProgram.store(index);
    programVersion.store(version);
    // The message thread forgets the user file (settleHistory).
    presetFileStale.store(true);
    // On the message thread the parameters take the program's values now, not at the next timer
    // tick: a value the host set while the program waited goes back on top of them right after
    // this load (SoundLoader). Off it the timer pushes them (the commit set needsSync): pushed from
    // a host thread, JUCE's VST3 host ends up with the values it had set before its choice (the
    // hosted program checks). The saved state holds the program meanwhile: the parameters still
    // hold the values last exchanged, which are no host's values.
    if (onMessageThread())
    {
        needsSync.store(false);
        syncParameters();
    }
    return true;
}

void LauvrinProcessor::showLoaded()
{
    settleHistory();
}

bool LauvrinProcessor::loadPresetFile(const juce::File& file)
{
    const auto xml = cskl::parseXmlFileSafely(file);
    if (xml == nullptr)
        return false;
    lauvrin::Rack read;
    if (!lauvrin::presets::unwrap(juce::ValueTree::fromXml(*xml), "LauvrinPreset", read))
        return false;
    {
        const cskl::SoundLoader::Turn turn(sounds);
        loadRack(read, file.getFileNameWithoutExtension());
        factoryIndex.store(-1);
        presetFileStale.store(false);
        presetFile = file;
    }
    updateHostDisplay(ChangeDetails().withProgramChanged(true));
    return true;
}

// The host's program list is the factory table.
int LauvrinProcessor::getNumPrograms()
{
    return static_cast<int>(lauvrin::presets::factory.size());
}

int LauvrinProcessor::getCurrentProgram()
{
    // A host reads back the program it has just chosen, loaded or not.
    if (const int waiting = sounds.programWaiting(); waiting >= 0)
        return waiting;
    // Once the rack is no longer the program as it was loaded (a new instance's roll, a roll, a
    // mutation, an edit, a user file, a state that names no program), no program is current:
    // JUCE's VST3 wrapper passes a host's choice on only when it differs from this index, so the
    // host can choose any program again, the one last chosen included. The program last chosen
    // stays in currentProgram.
    if (programVersion.load() != rackVersion.load())
        return kNoProgram;
    return currentProgram.load();
}

void LauvrinProcessor::setCurrentProgram(int index)
{
    if (index >= 0 && index < getNumPrograms())
        sounds.chooseProgram(index);
}

const juce::String LauvrinProcessor::getProgramName(int index)
{
    if (index < 0 || index >= static_cast<int>(lauvrin::presets::factory.size()))
        return {};
    return lauvrin::presets::factory[static_cast<std::size_t>(index)].name;
}

void LauvrinProcessor::changeProgramName(int, const juce::String&) {}
