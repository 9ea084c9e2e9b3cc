#pragma once

#include "common/FiniteParameters.h"
#include "common/GatedCallbacks.h"
#include "common/MessageThreadGuard.h"
#include "common/SoundLoader.h"
#include "sollweir/Parameters.h"
#include "sollweir/Presets.h"
#include "sollweir/engine/Engine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The Sollweir plug-in: a random tide modulating a bucket-brigade delay and a low-pass gate, with
// six parameters, ten factory presets as host programs and user preset files.
// The guard comes first: hosts build and destroy instances on their own threads while the
// plug-in's message thread runs the parameter tree's timer.
class SollweirProcessor final : private cskl::MessageThreadGuard, public juce::AudioProcessor
{
public:
    SollweirProcessor();
    ~SollweirProcessor() override;

    using juce::AudioProcessor::processBlock; // single precision only
    using juce::AudioProcessor::processBlockBypassed;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& name) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The text the host and the editor show for a parameter's value; any thread.
    static juce::String describe (const juce::String& id, float value);

    juce::AudioProcessorValueTreeState state;
    cskl::ParameterTreeFlush treeFlush { messageThreadGate(), state }; // right after the tree
    slw::Presets presets;
    slw::Engine engine;

private:
    void copySettingsToEngine() noexcept;

    // Read through here, a NaN or infinity a host sends counts as the last finite value.
    cskl::FiniteParameters parameterValues { state };
    std::array<const cskl::FiniteParameter*, slw::params::count> settingValues {}; // in settings order, found once
    std::atomic<bool> prepared { false };

    // What setCurrentProgram and setStateInformation do, on the thread that called them (sounds):
    // the parameters and the stored preset name only, nothing the window owns.
    void loadProgram (int index);
    void restoreState (const void* data, int sizeInBytes);
    // Message thread, after one or more loads: the window's copy of the preset name.
    void showLoaded();
    // Programs and states load on the thread that asks; last, so it stops before the rest goes.
    cskl::SoundLoader sounds { messageThreadGate(), *this, [this] (int index) { loadProgram (index); },
                              [this] (const void* data, int size) { restoreState (data, size); },
                              [this] { showLoaded(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SollweirProcessor)
};
