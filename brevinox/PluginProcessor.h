#pragma once

#include "tapedeck/EasyMapping.h"
#include "tapedeck/TapeDeck.h"
#include "tapedeck/TapeReadout.h"
#include "tapedeck/processor/TapeDoublerProcessor.h"

// The two-deck tape double-tracker: Deck A (the signal) and Deck B (the double)
// both take the whole input and add into one mono or stereo output. On the Easy
// page Deck B's delay and motion follow the two macros and four trims; Deck A
// always follows its own parameters. Programs, state, user presets and the block
// loop are the shared tape doubler's (TapeDoublerProcessor).
class BrevinoxProcessor : public TapeDoublerProcessor
{
public:
    // "mode", the two macros and the four movement trims, in that order. Read on
    // the audio thread and by the editor's Easy page.
    struct EasyRefs
    {
        const cskl::FiniteParameter* mode = nullptr;
        const cskl::FiniteParameter* varispeed = nullptr;
        const cskl::FiniteParameter* movement = nullptr;
        const cskl::FiniteParameter* rateTrim = nullptr;
        const cskl::FiniteParameter* depthTrim = nullptr;
        const cskl::FiniteParameter* wowTrim = nullptr;
        const cskl::FiniteParameter* flutterTrim = nullptr;

        bool isEasy() const noexcept { return mode->load() < 0.5f; }
        bvx::EasyDeckB mapDeckB() const noexcept;
    };

    BrevinoxProcessor();
    ~BrevinoxProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    void reset() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    juce::AudioProcessorEditor* createEditor() override;

    // Rolls a new sound for the current page and names it "Random" with no
    // program (Randomiser.cpp). Message thread.
    void randomise (juce::Random& random);

    // A deck's settings with the spread (0..1); Deck B takes the Easy mapping's
    // motion while "mode" is Easy.
    bvx::TapeDeck::Settings readDeck (const DeckRefs& refs, float spread) const noexcept;

    // Published once per block for Deck A (0) and Deck B (1); the head display
    // shows Deck B's head delay.
    bvx::TapeReadout readout;

    EasyRefs easyRefs;

    // Deck A's and Deck B's parameters; readDeck gives Deck B's the Easy motion.
    DeckRefs refsA, refsB;

private:
    const cskl::FiniteParameter* spreadValue = nullptr;

    bvx::TapeDeck deckA, deckB;

    void prepareDecks (double sampleRate) override;
    void renderDecks (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept override;
    void publishReadout() noexcept override;
    void writeDeckSettings() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevinoxProcessor)
};
