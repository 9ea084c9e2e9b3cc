#pragma once

#include "common/GatedCallbacks.h"
#include "common/MessageThreadGuard.h"
#include "common/SoundLoader.h"
#include "lauvrin/engine/BlockRender.h"
#include "lauvrin/engine/Rack.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>
#include <atomic>
#include <type_traits>
#include <vector>

// The Marquene Lauvrin plug-in: the object the host creates for every instance. It owns the rack
// and the roll settings behind one spin lock, the three-chain engine with its output stage and the
// 26 host parameters that mirror the rack. The rack crosses threads only as copies under
// `rackLock`, which the audio thread only tries.
// The guard comes first: hosts build and destroy instances on their own threads while the
// plug-in's message thread runs the 20 Hz timer.
class LauvrinProcessor final : private cskl::MessageThreadGuard, public juce::AudioProcessor
{
public:
    LauvrinProcessor();
    ~LauvrinProcessor() override;

    // ---- Host callbacks ---------------------------------------------------------------------

    using juce::AudioProcessor::processBlock; // single precision only

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // The framework's bypass, marked as the audio callback like processBlock.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& name) override;
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // ---- Host parameters --------------------------------------------------------------------

    static constexpr int kSlotParams = lauvrin::Rack::kMaxSlots * 4;

    // "s<slot+1>v<value+1>", slot and value counted from 0.
    static juce::String slotParamId(int slot, int value);

    // The text of slot parameter `slot`/`value` for a normalised value, read from the published
    // structure only; "-" for a slot at or beyond the published count. Any thread.
    juce::String slotValueText(int slot, int value, float normalised) const;

    // Pushes the rack's values to the host parameters that differ, over any value the host has
    // set meanwhile (any thread but the audio thread: the loads run it on the host's thread).
    void syncParameters();

    // ---- The rack ---------------------------------------------------------------------------

    // What a change of the rack was made for: it sets the glide, the counters and the undo step.
    enum class Change
    {
        values,       // value drags and host parameters
        muteOrSolo,   // no undo step; leaves `modified` as it was
        lockOrVariant,
        structure,    // a type changed, an effect added or removed, the order changed
    };

    // An edit of the rack on the message thread, as the editor makes them: `change` runs on the
    // rack under rackLock and is committed by its kind; `recordUndo` records an undo step (value
    // drags ask for one at the start of a drag only). A changed variant is heard at once: it is
    // committed like a change of type, since the chains only take variants with a new patch.
    // An edit that returns bool may refuse: false leaves the rack as it was, commits nothing and
    // records no step. The result tells whether the edit was committed.
    template <typename Edit>
    bool editRack(Change kind, bool recordUndo, Edit&& change)
    {
        const cskl::SoundLoader::Turn turn(sounds); // never between a load's rack and its parameters
        if (kind == Change::muteOrSolo)
            recordUndo = false;
        if (recordUndo)
            settleHistory();
        const bool wasModified = modified.load();
        lauvrin::Rack before;
        {
            const juce::SpinLock::ScopedLockType lock(rackLock);
            before = rack;
            if constexpr (std::is_same_v<std::invoke_result_t<Edit&, lauvrin::Rack&>, bool>)
            {
                if (!change(rack))
                {
                    rack = before;
                    return false;
                }
            }
            else
            {
                change(rack);
            }
            if (!commitEditLocked(kind, before))
                return false;
        }
        if (recordUndo)
            appendUndo(before);
        if (kind == Change::muteOrSolo)
            modified.store(wasModified);
        return true;
    }

    // A change of the roll settings (message thread): copied, edited and limited to their ranges
    // under rackLock, then written back. No undo step; neither `modified` nor the rack changes.
    template <typename Edit>
    void editSettings(Edit&& edit)
    {
        const juce::SpinLock::ScopedLockType lock(rackLock);
        auto copy = settings;
        edit(copy);
        settings = limitedSettings(copy);
    }

    // What the hood's heat meter shows: the heat mode and the last roll's heat and time (seconds
    // on the high-resolution clock), read together under rackLock.
    struct HeatInputs
    {
        int mode = 0;
        float rollHeat = 0.0f;
        double lastRollTime = -100.0;
    };
    HeatInputs heatInputs() const;

    // The rack was saved as a user preset file (message thread): it is now the sound of that
    // file, named after it and unmodified, and the host is told of a new program.
    void presetSaved(const juce::File& file);

    // The eye's tap (message thread): an undo step, a roll, and the host told of a new program.
    void roll();
    // The eye's hold (message thread): the undo step taken before a hold's first mutation (and
    // before a drag), then each mutation step with the processor's own generator.
    void pushUndoStep();
    void mutate(float amount);
    // The slot colours' hues; drawn once in the constructor and never changed, so read without a lock.
    const lauvrin::Palette& colourPalette() const noexcept { return palette; }
    // The caller holds rackLock. Replaces the rack with a roll and commits it as a new rack.
    void rollLocked(juce::Random& generator, double now);
    // The caller holds rackLock. Nudges the values (maybe swapping two slots) and commits.
    void mutateLocked(juce::Random& generator, float amount);
    // The caller holds rackLock and has changed rack values: the commit with that glide.
    void commitLocked(Change change, float glide);

    // Installs a whole rack as a new sound called `name`, with an undo step; a rack that keeps
    // fewer than three effects after repair changes nothing. Off the message thread the undo step
    // waits for the message thread's next use of the lists.
    void loadRack(const lauvrin::Rack& loaded, const juce::String& name);
    // Brings back a stored rack (undo and redo); mute and solo stay with the slots of the
    // current rack, found by uid. Message thread; leaves the lists to its caller.
    void restore(const lauvrin::Rack& stored);
    // Factory rack `index` (0..10) as a new sound; false, with nothing changed, for any other.
    bool applyFactoryPreset(int index);
    // A user preset file; false when it cannot be read as a rack of at least three effects.
    bool loadPresetFile(const juce::File& file);
    // The user preset file last loaded, none after a factory load (message thread).
    juce::File currentPresetFile();
    // The editor's undo and redo buttons (message thread).
    void undo();
    void redo();
    // The history as the message thread sees it after pending clears and deferred steps.
    int undoCount();
    int redoCount();

    // What the commits so far have told the audio thread: how often the structure and the types
    // changed, and the glide its next values take. Taken under rackLock.
    struct CommitMarks
    {
        int structure = 0;
        int types = 0;
        float glide = 0.0f;
    };
    CommitMarks commitMarks() const;

    // A copy of the rack, the settings and the preset name, each taken under rackLock.
    lauvrin::Rack rackCopy() const;
    lauvrin::Settings settingsCopy() const;
    juce::String presetNameCopy() const;

    // The published structure: slot count, then the type and the variant of slots 0..5.
    std::array<std::atomic<int>, 13> rackView {};

    juce::AudioProcessorValueTreeState parameters;
    cskl::ParameterTreeFlush treeFlush{messageThreadGate(), parameters}; // right after the tree
    cskl::GatedTimer ticks{messageThreadGate(), [this] { timerCallback(); }};

    mutable juce::SpinLock rackLock;

    std::atomic<int> rackVersion {0};
    std::atomic<int> structureView {0};

    std::atomic<int> factoryIndex {-1};
    std::atomic<int> currentProgram {0};
    // What getCurrentProgram() reports while the rack is none of the programs.
    static constexpr int kNoProgram = -1;
    std::atomic<bool> modified {true};
    std::atomic<bool> needsSync {true};
    std::atomic<bool> historyClearPending {false};

    std::atomic<int> look {0};
    std::atomic<bool> hoodOpen {true};

    // Published by the block function for the editor.
    std::atomic<float> outputRms {0.0f};
    std::atomic<float> loudnessDb {0.0f};
    std::atomic<float> limiterDb {0.0f};
    std::atomic<double> hostBpm {120.0};

    // The values last exchanged between the rack and each slot parameter (slot × 4 + value).
    std::array<std::atomic<float>, kSlotParams> lastSeen {};

private:
    void timerCallback(); // message thread, from `ticks`

    // syncParameters, or with `overHostEdits` false what the timer pushes: it leaves a value the
    // host has set and the audio thread not yet taken for that thread, which writes it into the
    // rack at its next block (and the push after it finds the two alike). A push takes its turn
    // (sounds), so it never lands between another load's rack and its values.
    void pushRackValues(bool overHostEdits);
    // The end of a load of the window's, inside its turn: the slot parameters take the new rack's
    // values now, as the timer's next tick would. Only on the message thread.
    void pushLoadedRack();
    // Slot parameter k's value if the host has set it and the audio thread not yet taken it into
    // the rack (as while no blocks run).
    std::optional<float> hostValueWaiting(int k) const;
    // The rack with those values in it: what a saved state holds, as the host shows it.
    lauvrin::Rack rackAsTheHostHasIt() const;

    // The caller holds rackLock: every slot in use of an incoming rack gets a fresh uid and no colour.
    void giveFreshUidsLocked(lauvrin::Rack& incoming);

    // Steps 3 to 5 of every commit: colours, the published structure, the flags and the version.
    void publishLocked();

    // ---- Block processing (audio thread) ----------------------------------------------------

    // The raw value of a host parameter, with a non-finite one replaced by the last finite one.
    float finiteRaw(std::atomic<float>* raw, float& lastFinite) const noexcept;
    void serveHostParameters(double blockSeconds) noexcept;
    // The raw value of slot parameter k as the rack takes it: a value a restore replaced, passed
    // back by the host, stands for the restored one.
    float hostValueAfterRestore(int k, float raw) noexcept;
    void takeRackChanges() noexcept;
    mqe::SongPosition readSong() noexcept;

    // Guarded by rackLock.
    lauvrin::Rack rack;
    lauvrin::Settings settings;
    lauvrin::UidSource uids;
    int structureCount = 0;
    int typeCount = 0;
    float nextGlide = 1.5f;
    bool hardLoad = true;
    float heatLevel = 0.0f;
    double lastRollTime = -100.0;
    juce::String presetName;

    // The value each slot parameter held when a restored state replaced it, NaN where none did.
    // A host may pass that value back after the restore: it is the old sound, not the host's own
    // edit (hostValueAfterRestore).
    std::array<std::atomic<float>, kSlotParams> replacedByRestore {};

    juce::Random random;
    lauvrin::Palette palette;
    // Message thread only.
    std::vector<lauvrin::Rack> undoRacks, redoRacks;
    juce::File presetFile;
    // rackVersion as the commit of the program last loaded (or restored by its name) left it;
    // -1 while no program was.
    std::atomic<int> programVersion {-1};
    // Undo steps of loads made off the message thread, guarded by rackLock; the message thread
    // moves them to undoRacks before it next uses the lists.
    static constexpr int kMaxDeferredSteps = 8;
    std::array<lauvrin::Rack, kMaxDeferredSteps> deferredUndo {};
    int deferredCount = 0;
    // Set by a factory load, on any thread: the message thread forgets presetFile.
    std::atomic<bool> presetFileStale {false};

    // loadRack, returning the rackVersion its commit left, or -1 when the rack was refused.
    int installRack(const lauvrin::Rack& loaded, const juce::String& name);

    // The settings with the heat mode, glide and tail brought into their ranges.
    static lauvrin::Settings limitedSettings(lauvrin::Settings edited) noexcept;

    // Message thread: empties both lists when a clear is pending (true then), else takes over
    // the deferred undo steps.
    bool settleHistory();
    void appendUndo(const lauvrin::Rack& replaced);
    // The commit of an editRack change; `before` is the rack before it. An edit that leaves fewer
    // than three effects is taken back (false).
    bool commitEditLocked(Change kind, const lauvrin::Rack& before);

    std::atomic<float>* rollParam = nullptr;
    std::atomic<float>* mutateParam = nullptr;
    std::array<std::atomic<float>*, kSlotParams> slotParams {};

    // The audio side.
    mqe::Engine engine;
    mqe::OutputStage output;
    std::atomic<bool> prepared {false};
    bool reloadChains = true;
    int seenVersion = 0, seenStructure = 0, seenType = 0;
    juce::Random audioRandom;
    bool rollWasHigh = false;
    bool rollPending = false;
    float mutateHeld = 0.0f, mutateSinceStep = 0.0f;
    float rollFinite = 0.0f, mutateFinite = 0.0f;

    // What setStateInformation does, on the thread that called it (sounds).
    void restoreState(const void* data, int sizeInBytes);
    // Message thread, after loads: takes over what they left for it (the history's clear and undo
    // steps, the forgotten preset file). The window polls everything else it shows.
    void showLoaded();
public:
    // Programs and states load on the thread that asks; last, so it stops before the rest goes.
    // Each load of the window's and each push to the parameters holds one of its turns.
    cskl::SoundLoader sounds{ messageThreadGate(), *this, [this](int index) { applyFactoryPreset(index); },
                              [this](const void* data, int size) { restoreState(data, size); },
                              [this] { showLoaded(); } };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LauvrinProcessor)
};
