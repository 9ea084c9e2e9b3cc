#pragma once

#include "common/GatedCallbacks.h"
#include "common/MessageThreadGuard.h"
#include "common/SoundLoader.h"
#include "dravenne/OutputGain.h"
#include "dravenne/Parameters.h"
#include "dravenne/dsp/Chain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>

// The finishing chain as a plug-in: tone, drive, compressor, chorus, tape double, echo and space
// (dvn::Chain) followed by a smoothed output gain and a level meter. It remembers which preset is
// loaded and how it sounded, so an editor can show the name and whether the sound has changed.
// The guard comes first: hosts build and destroy instances on their own threads while the
// plug-in's message thread runs the parameter tree's timer.
class DravenneProcessor : private cskl::MessageThreadGuard, public juce::AudioProcessor
{
public:
    // One entry of the preset list: a factory preset (factoryIndex 0..25) or a user preset file.
    struct PresetEntry
    {
        juce::String name;
        int factoryIndex = -1;
        juce::File file;
        juce::String category;
    };

    static constexpr const char* presetExtension = ".dvnpreset";

    DravenneProcessor();
    ~DravenneProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    // The framework's bypass, marked as the audio callback like processBlock.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Preset handling (PresetFiles.cpp); message thread. What loads, saves or renames takes a turn
    // of the loader (`sounds`), so a host's program or state never lands halfway through it.
    dvn::Sound currentSound() const;
    void applySound (const dvn::Sound& sound);
    static juce::File getUserPresetFolder();
    // Typed text to a preset name: path and wildcard characters removed, outer white space
    // trimmed, cut to 60 characters and trimmed again. May be empty (no usable name).
    static juce::String cleanPresetName (const juce::String& text);
    juce::Array<PresetEntry> getPresetList() const;
    // False, with nothing changed, when a user file cannot be used.
    bool loadEntry (const PresetEntry& entry);
    void stepPreset (int delta);
    // Writes the current sound as a user preset under the cleaned name (the editor's save
    // action); false, with nothing changed, when there is no name or the file cannot be written.
    bool saveUserPreset (const juce::String& typedName);

    juce::String getPresetName() const;
    // After a user preset file was deleted: the name display empties when it was the current
    // user preset; program and loaded sound stay, so the sound plays on unchanged.
    void forgetDeletedPreset (const juce::String& deletedName);
    dvn::Sound getLoadedSound() const;
    int getCurrentPresetIndex() const noexcept { return currentProgram.load(); }

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }

    // Replaces the user preset folder when not empty (tests); nothing in the plug-in sets it.
    static juce::File presetFolderOverride;

private:
    void setPresetRecord (int program, const juce::String& name, const dvn::Sound& sound);
    void loadFactory (int index);
    dvn::Settings settingsSnapshot() noexcept;
    float outputGainTarget() noexcept;

public:
    juce::AudioProcessorValueTreeState parameters;
    cskl::ParameterTreeFlush treeFlush { messageThreadGate(), parameters }; // right after the tree

    // Published once per block for the editor's meters.
    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<float> meterLevel { 0.0f };

private:
    // Name, program and loaded sound of the current preset: the message thread and a host's
    // thread both write them, the audio thread never touches them.
    mutable std::mutex presetLock;
    juce::String presetName { "Clean" };
    std::atomic<int> currentProgram { 0 };
    dvn::Sound loadedSound {};

    std::array<std::atomic<float>*, 11> raw {};
    // The last finite value of every parameter as the audio thread saw it: a host that sends NaN
    // leaves the sound as it was.
    std::array<float, 11> lastFinite {};

    dvn::Chain chain;
    dvn::OutputGain outputGain;
    float meterValue = 0.0f;
    float meterCoefficient = 0.0f;
    float meterDecay = 1.0f, meterDecay4 = 1.0f; // per sample and per four samples

    // What setStateInformation does, on the thread that called it (sounds): parameters and the
    // preset record only, nothing the window owns.
    void restoreState (const void* data, int sizeInBytes);
    // Message thread, after one or more loads: the open window shows the loaded preset at once.
    void showLoaded();
    // Programs and states load on the thread that asks; last, so it stops before the rest goes.
    cskl::SoundLoader sounds { messageThreadGate(), *this, [this] (int index) { loadFactory (index); },
                              [this] (const void* data, int size) { restoreState (data, size); },
                              [this] { showLoaded(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DravenneProcessor)
};
