#pragma once

#include "OtherSoundMailbox.h"
#include "ParameterIds.h"
#include "Presets.h"
#include "StateProperties.h"
#include "common/FiniteParameters.h"
#include "common/GatedCallbacks.h"
#include "common/MessageThreadGuard.h"
#include "common/SoundLoader.h"
#include "pellonar/engine/Engine.h"
#include "pellonar/engine/Settings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <span>
#include <vector>

// The Pellonar plug-in: the object the host creates for every instance, and the one that the
// host, the effect engine and the editor share. It owns the parameter tree and the engine, keeps a
// raw value handle of every parameter for the audio thread and answers the host's callbacks.
// The guard comes first: hosts build and destroy instances on their own threads while the
// plug-in's message thread runs the parameter tree's timer and the mailbox.
class PellonarProcessor final : private cskl::MessageThreadGuard, public juce::AudioProcessor
{
public:
    PellonarProcessor();
    ~PellonarProcessor() override;

    // ---- Host callbacks ---------------------------------------------------------------------

    using juce::AudioProcessor::processBlock; // single precision only
    using juce::AudioProcessor::processBlockBypassed;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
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

    // ---- Parameters -------------------------------------------------------------------------

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    // The display text of a plain value of parameter `id`; any thread.
    static juce::String describe(const juce::String& id, float value);
    // The switch parameter ID of a module, the index clamped to 0..7.
    static const char* onId(int module);

    // The sound as the parameters hold it now. Any thread: plain atomic loads only.
    pln::Settings currentSettings() const;

    // ---- The other A/B sound and the state ---------------------------------------------------

    // Re-reads the stored other sound and the heard slot and hands them to the engine. Never on
    // the audio thread.
    void updateOther();
    // Stores the auto-morph origin (quarter notes) in the state and the engine; a non-finite
    // origin counts as 0.
    void setMorphOrigin(double origin);
    // Where between the current sound (0) and the other one (1) the heard sound lies: the morph
    // position as heard (the engine's while morph auto runs), seen from the current slot; 0 without
    // another sound. Message thread.
    float heardBlendPosition() const;
    // The sound as heard at this moment, with each module's on-weight. Message thread.
    pln::Settings heardSettings(std::span<float, 8> onWeights) const;
    // The value of a parameter as heard at this moment (blended with the other sound at the heard
    // morph position). Message thread.
    float heardParameter(const juce::String& id) const;

    // ---- Edit history and parameter access (message thread) ---------------------------------

    // One state of the history: everything a user can change from the editor.
    struct Snapshot
    {
        std::vector<float> values; // normalised, in parameter order, without `kick`
        int slot = 0;
        juce::String other;
        juce::String name;
        double autoOrigin = 0.0;

        bool operator==(const Snapshot&) const = default;
    };

    static constexpr std::size_t kMaxUndoSteps = 100;

    Snapshot snapshot() const;
    void restore(const Snapshot& state);
    void syncEdits();
    void beginEdit();
    void endEdit();
    void undo();
    void redo();
    // Sets a parameter by its plain value as one host gesture; unknown IDs and values that are
    // not finite are ignored.
    void setParameter(const juce::String& id, float value);
    using juce::AudioProcessor::getParameter; // the framework's old index-based pair stays reachable
    using juce::AudioProcessor::setParameter;
    float getParameter(const juce::String& id) const; // plain value as the window shows it, 0 for an unknown ID

    // ---- Members, in construction order -------------------------------------------------------

    juce::AudioProcessorValueTreeState tree;
    cskl::ParameterTreeFlush treeFlush{messageThreadGate(), tree};
    pln::StateProperties properties; // the state's own properties and the state copy, under one lock
    pln::Presets presets;
    std::atomic<bool> editsStale{false};
    pln::Settings otherSettings;     // message thread: the A/B sound that is not heard
    bool hasOther = false;           // message thread: otherSettings holds a parsed sound
    std::vector<Snapshot> undoStack; // most recent step last
    std::vector<Snapshot> redoStack;
    Snapshot pendingEdit;
    bool editOpen = false;
    pln::OtherSoundMailbox otherMailbox{messageThreadGate(), otherSettings, hasOther};
    pln::Engine engine;
    cskl::FiniteParameters finiteValues{tree}; // every read of a parameter value from the host goes through here
    std::array<const cskl::FiniteParameter*, pln::params::kCount> rawValues{};
    std::atomic<bool> prepared{false};
    std::atomic<int> solo{-1};
    std::atomic<bool> monoCheck{false};
    std::atomic<bool> settingProgram{false}; // the host is choosing a program: no notice back to it
    // What setStateInformation does (sounds): on any thread but the audio thread, touching only
    // the parameters, the state's properties, atomics and the engine's hand-over.
    void restoreState(const void* data, int sizeInBytes);
    // Message thread, after one or more loads: what the window watches takes over what was loaded.
    void showLoaded();
    // Programs and states load on the thread that asks, one at a time; last, so it stops before the
    // rest goes.
    cskl::SoundLoader sounds{ messageThreadGate(), *this, [this](int index) { loadProgram(index); },
                              [this](const void* data, int size) { restoreState(data, size); },
                              [this] { showLoaded(); } };

private:
    void loadProgram(int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PellonarProcessor)
};
