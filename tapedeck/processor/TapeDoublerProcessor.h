#pragma once

#include "common/FiniteParameters.h"
#include "common/GatedCallbacks.h"
#include "common/MessageThreadGuard.h"
#include "common/SoundLoader.h"
#include "tapedeck/EasyMapping.h"
#include "tapedeck/TapeDeck.h"
#include "tapedeck/processor/FactoryPreset.h"
#include "tapedeck/processor/LatencyBypass.h"
#include "tapedeck/processor/TapeProduct.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>
#include <vector>

// What the tape double-trackers have in common as plug-ins: the latency of their
// decks and a bypass delayed by it, the block loop (input copy, decks adding into
// the cleared output, output gain), the factory programs, the saved state, the user
// preset files and the name of the current sound. A product adds its parameter
// layout, its decks and how it feeds them. The guard comes first: hosts build and
// destroy instances on their own threads while the plug-in's message thread runs
// the parameter tree's timer.
class TapeDoublerProcessor : protected cskl::MessageThreadGuard, public juce::AudioProcessor
{
public:
    // Every deck delays by this much; reported so the host aligns the dry signal.
    static constexpr int latencySamples = 23;

    // The thirteen value handles of one tape deck, in parameter order; a non-finite value from
    // the host reads as the last finite one.
    struct DeckRefs
    {
        const cskl::FiniteParameter* delay = nullptr;
        const cskl::FiniteParameter* rate = nullptr;
        const cskl::FiniteParameter* depth = nullptr;
        const cskl::FiniteParameter* wow = nullptr;
        const cskl::FiniteParameter* flutter = nullptr;
        const cskl::FiniteParameter* drive = nullptr;
        const cskl::FiniteParameter* lowcut = nullptr;
        const cskl::FiniteParameter* highcut = nullptr;
        const cskl::FiniteParameter* level = nullptr;
        const cskl::FiniteParameter* pan = nullptr;
        const cskl::FiniteParameter* invert = nullptr;
        const cskl::FiniteParameter* mute = nullptr;
        const cskl::FiniteParameter* shape = nullptr;
    };

    // The product's derived class finishes construction with openToCallbacks()
    // and starts its destructor with shutToCallbacks().
    TapeDoublerProcessor (const TapeProduct& product, const std::vector<Preset>& factoryPresets,
                          juce::AudioProcessorValueTreeState::ParameterLayout layout);
    ~TapeDoublerProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // User preset files (UserPresets.cpp). Message thread. The folder is created
    // only by saving, never by the listing or the loader.
    juce::File getUserPresetFolder() const;
    juce::Array<juce::File> getUserPresets() const;
    // True when the file was this product's preset and is now the current sound.
    bool loadUserPreset (const juce::File& file);

    // The name shown for the current sound ("" shows as "(custom)"). Guarded for
    // the message and host threads; the audio thread never touches it.
    juce::String getPresetName() const;
    void setPresetName (const juce::String& name);

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }

    // Whose turn it is to load. Each of the product's own loads (a user preset loaded or saved, a
    // random sound, a page switch, the preset menu's choices) holds one,
    // `const cskl::SoundLoader::Turn turn (processor.loads());`, from before it reads what it
    // replaces until the sound, its name and its parameters are in, so a host's program or state
    // never lands halfway through it, nor it halfway through theirs. Never on the audio thread.
    const cskl::SoundLoader& loads() const noexcept { return sounds; }

    // The deck whose parameter IDs are the letter, "_" and the control name.
    DeckRefs bindDeck (char letter);
    // The deck's own parameters as engine settings (spread 0).
    bvx::TapeDeck::Settings readDeck (const DeckRefs& refs) const noexcept;
    // Replaces the five motion values (Easy page); everything else stays the deck's own.
    static void takeMotion (bvx::TapeDeck::Settings& settings, const bvx::ProMotion& motion) noexcept;

    // Factory program the sound came from, -1 when it came from elsewhere.
    std::atomic<int> currentProgram { 0 };

    const TapeProduct& product;

protected:
    // Writes every deck's settings and prepares it (seeds, rings) for the rate.
    virtual void prepareDecks (double sampleRate) = 0;
    // Writes every deck's settings and adds the decks into the cleared output. inR
    // is always there (a mono input is copied to both sides); outR is null for a
    // mono output.
    virtual void renderDecks (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept = 0;
    // Publishes the displays' values after a block.
    virtual void publishReadout() noexcept = 0;

    // The end of every random sound: no program, the name "Random", the host told.
    void finishRandomSound();

    juce::AudioProcessorValueTreeState parameters;
    cskl::ParameterTreeFlush treeFlush { messageThreadGate(), parameters }; // right after the tree
    // The audio thread reads every parameter through here, never the raw values.
    cskl::FiniteParameters finiteValues { parameters };

    // A parameter of the layout, read through its last-finite guard.
    const cskl::FiniteParameter* bindValue (const juce::String& id) const noexcept { return &finiteValues[id]; }

private:
    const std::vector<Preset>& factoryPresets;
    const cskl::FiniteParameter* outputDb = nullptr;

    mutable std::mutex presetNameLock;
    juce::String presetName;

    juce::AudioBuffer<float> scratch;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> outputGain { 1.0f };
    LatencyBypass bypass;

    // The two loads run on the thread the host calls from (sounds), so they set only the
    // parameters, `currentProgram` and the guarded preset name. The window follows all three by
    // itself (its controls hear the parameters, its timer reads the program and the name), so a
    // load leaves nothing of the message thread's to bring up to date.

    // Factory program `index` as the current sound.
    void loadProgram (int index);

    // What setStateInformation does.
    void restoreState (const void* data, int sizeInBytes);
    // Programs and states load one at a time; last, so it stops before the rest goes.
    cskl::SoundLoader sounds { messageThreadGate(), *this, [this] (int index) { loadProgram (index); },
                              [this] (const void* data, int size) { restoreState (data, size); } };

    void renderChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numInputs, int numOutputs) noexcept;
    void applyOutputGain (float* outL, float* outR, int numSamples) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeDoublerProcessor)
};
