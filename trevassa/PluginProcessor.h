#pragma once

#include "tapedeck/EasyMapping.h"
#include "tapedeck/TapeDeck.h"
#include "tapedeck/TapeReadout.h"
#include "tapedeck/processor/TapeDoublerProcessor.h"

#include <array>

// The three-voice tape double-tracker: a clean signal deck and two tape decks
// (Tape L fed by the left input, Tape R by the right) adding into one stereo
// output, driven by the parameters directly (Pro page) or through the Easy
// page's macros. Programs, state, user presets and the block loop are the
// shared tape doubler's (TapeDoublerProcessor).
class TrevassaProcessor : public TapeDoublerProcessor
{
public:
    TrevassaProcessor();
    ~TrevassaProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    void reset() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    juce::AudioProcessorEditor* createEditor() override;

    // Sets "varispeed" and the nine trims so that the Easy page reproduces both
    // tapes' Pro motion, then "mode" to Easy; each set is its own change gesture.
    // Message thread.
    void switchToEasy();

    // Rolls a new sound on the current page and names it "Random" with no program
    // (Randomiser.cpp). Message thread.
    void randomise (juce::Random& random);

    // A tape deck's settings, with the Easy page's motion while "mode" is Easy.
    bvx::TapeDeck::Settings readDeck (const DeckRefs& refs) const noexcept;

    // Published once per block for the reel and head displays.
    bvx::TapeReadout readout;

    // "mode", the three macros and the nine trims; read on both threads.
    bvx::EasyRefs easyRefs;

private:
    DeckRefs tapeLRefs, tapeRRefs;
    const cskl::FiniteParameter* signalDrive = nullptr;
    const cskl::FiniteParameter* signalLevel = nullptr;
    const cskl::FiniteParameter* signalInvert = nullptr;
    const cskl::FiniteParameter* signalMute = nullptr;
    const cskl::FiniteParameter* easyMode = nullptr;
    const cskl::FiniteParameter* easyVarispeed = nullptr;
    const cskl::FiniteParameter* easyMovement = nullptr;
    const cskl::FiniteParameter* easyOffset = nullptr;
    std::array<const cskl::FiniteParameter*, 9> easyTrims {};

    bvx::TapeDeck signalDeck, tapeL, tapeR;

    void prepareDecks (double sampleRate) override;
    void renderDecks (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept override;
    void publishReadout() noexcept override;

    bvx::TapeDeck::Settings signalDeckSettings() const noexcept;
    // The Easy page's mapping as the audio thread hears it (easyRefs reads what the window shows).
    bool hearsEasyPage() const noexcept;
    bvx::EasyMapping heardEasyMapping() const noexcept;
    void writeDeckSettings() noexcept;
    void setWithGesture (const juce::String& id, float value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrevassaProcessor)
};
