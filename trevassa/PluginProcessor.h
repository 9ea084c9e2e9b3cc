#pragma once

#include "common/FiniteParameters.h"
#include "common/MessageThreadGuard.h"
#include "tapedeck/EasyMapping.h"
#include "tapedeck/TapeDeck.h"
#include "tapedeck/TapeReadout.h"
#include "trevassa/LatencyBypass.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <mutex>

// The three-voice tape double-tracker: a clean signal deck and two tape decks
// (Tape L fed by the left input, Tape R by the right) adding into one stereo
// output, driven by the parameters directly (Pro page) or through the Easy
// page's macros. The guard comes first: hosts build and destroy instances on
// their own threads while the plug-in's message thread runs the parameter
// tree's timer.
class TrevassaProcessor : private cskl::MessageThreadGuard, public juce::AudioProcessor
{
public:
    // Every deck delays by this much; reported so the host aligns the signal deck.
    static constexpr int latencySamples = 23;

    // The thirteen value handles of one tape deck, in parameter order; a non-finite value from the
    // host reads as the last finite one.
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

    TrevassaProcessor();
    ~TrevassaProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Sets "varispeed" and the nine trims so that the Easy page reproduces both
    // tapes' Pro motion, then "mode" to Easy; each set is its own change gesture.
    // Message thread.
    void switchToEasy();

    // Rolls a new sound on the current page and names it "Random" with no program
    // (Randomiser.cpp). Message thread.
    void randomise (juce::Random& random);

    // User preset files (UserPresets.cpp). Message thread. The folder is created
    // only by saving, never by the listing or the loader.
    juce::File getUserPresetFolder() const;
    juce::Array<juce::File> getUserPresets() const;
    // True when the file was a Trevassa preset and is now the current sound.
    bool loadUserPreset (const juce::File& file);

    // The name shown for the current sound ("" shows as "(custom)"). Guarded for
    // the message and host threads; the audio thread never touches it.
    juce::String getPresetName() const;
    void setPresetName (const juce::String& name);

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }

    DeckRefs bindDeck (char letter);
    bvx::TapeDeck::Settings readDeck (const DeckRefs& refs) const noexcept;

    // Published once per block for the reel and head displays.
    bvx::TapeReadout readout;

    // "mode", the three macros and the nine trims; read on both threads.
    bvx::EasyRefs easyRefs;

    // Factory program the sound came from, -1 when it came from elsewhere.
    std::atomic<int> currentProgram { 0 };

private:
    juce::AudioProcessorValueTreeState parameters;
    // The audio thread reads every parameter through here, never the raw values.
    cskl::FiniteParameters finiteValues { parameters };

    DeckRefs tapeLRefs, tapeRRefs;
    const cskl::FiniteParameter* signalDrive = nullptr;
    const cskl::FiniteParameter* signalLevel = nullptr;
    const cskl::FiniteParameter* signalInvert = nullptr;
    const cskl::FiniteParameter* signalMute = nullptr;
    const cskl::FiniteParameter* outputDb = nullptr;
    const cskl::FiniteParameter* easyMode = nullptr;
    const cskl::FiniteParameter* easyVarispeed = nullptr;
    const cskl::FiniteParameter* easyMovement = nullptr;
    const cskl::FiniteParameter* easyOffset = nullptr;
    std::array<const cskl::FiniteParameter*, 9> easyTrims {};

    mutable std::mutex presetNameLock;
    juce::String presetName;

    bvx::TapeDeck signalDeck, tapeL, tapeR;
    juce::AudioBuffer<float> scratch;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> outputGain { 1.0f };
    LatencyBypass bypass;

    bvx::TapeDeck::Settings signalDeckSettings() const noexcept;
    // The Easy page's mapping as the audio thread hears it (easyRefs reads the raw values).
    bool hearsEasyPage() const noexcept;
    bvx::EasyMapping heardEasyMapping() const noexcept;
    void writeDeckSettings() noexcept;
    void renderChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numInputs) noexcept;
    void applyOutputGain (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;
    void setWithGesture (const juce::String& id, float value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrevassaProcessor)
};
