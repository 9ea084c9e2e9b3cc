#pragma once

#include "common/MessageThreadGuard.h"
#include "lauvrin/engine/BlockRender.h"
#include "lauvrin/engine/Rack.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

// The Marquene Lauvrin plug-in: the object the host creates for every instance. It owns the rack
// and the roll settings behind one spin lock, the three-chain engine with its output stage and the
// 26 host parameters that mirror the rack. The rack crosses threads only as copies under
// `rackLock`, which the audio thread only tries.
// The guard comes first: hosts build and destroy instances on their own threads while the
// plug-in's message thread runs the 20 Hz timer.
class LauvrinProcessor final : private cskl::MessageThreadGuard, public juce::AudioProcessor, private juce::Timer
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

    // Pushes the rack's values to the host parameters that differ (message thread).
    void syncParameters();

    // ---- The rack ---------------------------------------------------------------------------

    // What a commit was made for; only value changes reach commitLocked today.
    enum class Change
    {
        values,
    };

    // The caller holds rackLock. Replaces the rack with a roll and commits it as a new rack.
    void rollLocked(juce::Random& generator, double now);
    // The caller holds rackLock. Nudges the values (maybe swapping two slots) and commits.
    void mutateLocked(juce::Random& generator, float amount);
    // The caller holds rackLock and has changed rack values: the commit with that glide.
    void commitLocked(Change change, float glide);

    // A copy of the rack, the settings and the preset name, each taken under rackLock.
    lauvrin::Rack rackCopy() const;
    lauvrin::Settings settingsCopy() const;
    juce::String presetNameCopy() const;

    // The published structure: slot count, then the type and the variant of slots 0..5.
    std::array<std::atomic<int>, 13> rackView {};

    juce::AudioProcessorValueTreeState parameters;

    mutable juce::SpinLock rackLock;

    std::atomic<int> rackVersion {0};
    std::atomic<int> structureView {0};

    std::atomic<int> factoryIndex {-1};
    std::atomic<int> currentProgram {0};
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
    void timerCallback() override;

    // Steps 3 to 5 of every commit: colours, the published structure, the flags and the version.
    void publishLocked();

    // ---- Block processing (audio thread) ----------------------------------------------------

    // The raw value of a host parameter, with a non-finite one replaced by the last finite one.
    float finiteRaw(std::atomic<float>* raw, float& lastFinite) const noexcept;
    void serveHostParameters(double blockSeconds) noexcept;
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

    juce::Random random;
    lauvrin::Palette palette;
    std::vector<lauvrin::Rack> undoRacks, redoRacks;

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
    std::array<float, kSlotParams> slotFinite {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LauvrinProcessor)
};
