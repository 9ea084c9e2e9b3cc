#include "brevinox/PluginProcessor.h"

#include "brevinox/FactoryPresets.h"
#include "brevinox/Product.h"
#include "brevinox/editor/PluginEditor.h"

namespace
{
    // Seeds that make the two decks' wow, flutter and random LFO differ from
    // each other and repeat after every preparation.
    constexpr unsigned int deckASeed = 4097;
    constexpr unsigned int deckBSeed = 8194;
}

bvx::EasyDeckB BrevinoxProcessor::EasyRefs::mapDeckB() const noexcept
{
    return bvx::mapEasyDeckB (varispeed->load(), movement->load(), rateTrim->load(), depthTrim->load(), wowTrim->load(),
                              flutterTrim->load());
}

BrevinoxProcessor::BrevinoxProcessor()
    : TapeDoublerProcessor (brevinoxProduct, brevinox::getFactoryPresets(), createLayout())
{
    refsA = bindDeck ('a');
    refsB = bindDeck ('b');
    spreadValue = bindValue ("spread");

    easyRefs.mode = bindValue ("mode");
    easyRefs.varispeed = bindValue ("varispeed");
    easyRefs.movement = bindValue ("movement");
    easyRefs.rateTrim = bindValue ("rate_trim");
    easyRefs.depthTrim = bindValue ("depth_trim");
    easyRefs.wowTrim = bindValue ("wow_trim");
    easyRefs.flutterTrim = bindValue ("flutter_trim");

    openToCallbacks(); // shut since the guard was built, before any member
}

BrevinoxProcessor::~BrevinoxProcessor()
{
    // Shut for good: no callback runs on what goes from here on.
    shutToCallbacks();
}

juce::AudioProcessorEditor* BrevinoxProcessor::createEditor()
{
    return new BrevinoxEditor (*this);
}

bool BrevinoxProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    return (output == stereo && (input == mono || input == stereo)) || (output == mono && input == mono);
}

bvx::TapeDeck::Settings BrevinoxProcessor::readDeck (const DeckRefs& refs, float spread) const noexcept
{
    auto s = TapeDoublerProcessor::readDeck (refs);
    s.spread = spread;

    // The macros replace Deck B's five motion values; everything else stays its own.
    if (&refs == &refsB && easyRefs.isEasy())
        takeMotion (s, easyRefs.mapDeckB().motion());

    return s;
}

void BrevinoxProcessor::writeDeckSettings() noexcept
{
    const float spread = spreadValue->load() * 0.01f;
    deckA.settings = readDeck (refsA, spread);
    deckA.updateFilters();
    deckB.settings = readDeck (refsB, spread);
    deckB.updateFilters();
}

void BrevinoxProcessor::prepareDecks (double sampleRate)
{
    writeDeckSettings();
    deckA.prepare (sampleRate, deckASeed);
    deckB.prepare (sampleRate, deckBSeed);
}

void BrevinoxProcessor::reset()
{
    deckA.reset();
    deckB.reset();
}

void BrevinoxProcessor::renderDecks (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    writeDeckSettings();

    // A mono output renders each deck's left channel alone: no pan, nothing for the spread.
    const float* right = outR != nullptr ? inR : nullptr;
    deckA.process (inL, right, outL, outR, numSamples);
    deckB.process (inL, right, outL, outR, numSamples);
}

void BrevinoxProcessor::publishReadout() noexcept
{
    readout.publish (0, deckA.tapeSpeed, deckA.currentDelayMs, refsA.mute->load() < 0.5f);
    readout.publish (1, deckB.tapeSpeed, deckB.currentDelayMs, refsB.mute->load() < 0.5f);
}
