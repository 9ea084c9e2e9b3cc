/*
 * Binds the parameters to three tape decks and runs them into one stereo output. Each render call
 * reads the parameters anew into every deck's settings and filters, then runs the decks in turn
 * over the same output buffers. While "mode" is below 0.5 the two tapes take their motion from the
 * Easy page's macros; the signal deck never does. The constructor binds everything before it opens
 * the processor to callbacks, and the destructor shuts them out first.
 */
#include "trevassa/PluginProcessor.h"

#include "common/ShownParameterValue.h"
#include "trevassa/FactoryPresets.h"
#include "trevassa/Parameters.h"
#include "trevassa/PluginEditor.h"
#include "trevassa/UserPresets.h"

namespace
{
    // Seeds that make the three decks' wow, flutter and random LFO differ from
    // each other and repeat after every preparation.
    constexpr unsigned int signalDeckSeed = 4097;
    constexpr unsigned int tapeLSeed = 8194;
    constexpr unsigned int tapeRSeed = 12291;
}

TrevassaProcessor::TrevassaProcessor()
    : TapeDoublerProcessor (trevassaProduct, getFactoryPresets(), createLayout())
{
    tapeLRefs = bindDeck ('l');
    tapeRRefs = bindDeck ('r');
    signalDrive = bindValue ("s_drive");
    signalLevel = bindValue ("s_level");
    signalInvert = bindValue ("s_invert");
    signalMute = bindValue ("s_mute");
    easyMode = bindValue ("mode");
    easyVarispeed = bindValue ("varispeed");
    easyMovement = bindValue ("movement");
    easyOffset = bindValue ("offset");

    // easyTrims, easyTrimIds and easyRefs.trims share one order, so an index means the same trim
    // in all three.
    for (size_t i = 0; i < easyTrims.size(); ++i)
        easyTrims[i] = bindValue (easyTrimIds[i]);

    // Each reader keeps its own copy of the id but only a reference to the parameter tree, so it
    // must not outlive the processor. The value is looked up at every call.
    auto shown = [this] (const juce::String& id) -> bvx::EasyRefs::Reader
    { return [&tree = parameters, id] { return cskl::shownPlainValue (tree, id); }; };
    easyRefs.mode = shown ("mode");
    easyRefs.varispeed = shown ("varispeed");
    easyRefs.movement = shown ("movement");
    easyRefs.offset = shown ("offset");

    for (size_t i = 0; i < easyRefs.trims.size(); ++i)
        easyRefs.trims[i] = shown (easyTrimIds[i]);

    openToCallbacks(); // shut since the guard was built, before any member
}

TrevassaProcessor::~TrevassaProcessor()
{
    // Shut for good: no callback runs on what goes from here on.
    shutToCallbacks();
}

juce::AudioProcessorEditor* TrevassaProcessor::createEditor()
{
    // The caller takes ownership of the editor.
    return new TrevassaEditor (*this);
}

bool TrevassaProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A disabled input is refused too, since its channel set is neither mono nor stereo.
    const auto input = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
        && (input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo());
}

// The deck is recognised by the address of refs, not by its contents: &tapeLRefs takes motion 0
// and anything else takes motion 1. Pass the member itself, because even a copy of tapeLRefs would
// get Tape R's motion.
bvx::TapeDeck::Settings TrevassaProcessor::readDeck (const DeckRefs& refs) const noexcept
{
    auto s = TapeDoublerProcessor::readDeck (refs);

    // The Easy page replaces the five motion values; everything else stays the deck's own.
    if (hearsEasyPage())
        takeMotion (s, heardEasyMapping().tapeMotion (&refs == &tapeLRefs ? 0 : 1));

    return s;
}

bool TrevassaProcessor::hearsEasyPage() const noexcept
{
    return easyMode->load() < 0.5f;
}

bvx::EasyMapping TrevassaProcessor::heardEasyMapping() const noexcept
{
    auto trim = [this] (size_t i) { return easyTrims[i]->load(); };
    // The trims are passed by position, so the order of easyTrimIds has to match the order of the
    // fields in EasyTrims.
    const bvx::EasyTrims trims { trim (0), trim (1), trim (2), trim (3), trim (4), trim (5), trim (6), trim (7), trim (8) };
    return bvx::mapEasy (easyVarispeed->load(), easyMovement->load(), easyOffset->load(), trims);
}

bvx::TapeDeck::Settings TrevassaProcessor::signalDeckSettings() const noexcept
{
    // The clean voice: only the alignment delay, optional saturation and its level.
    bvx::TapeDeck::Settings s;
    s.delayMs = 0.0f;
    s.depthMs = 0.0f;
    s.wow = 0.0f;
    s.flutter = 0.0f;
    s.rateHz = 0.5f;
    // Scaled by a hundredth: a parameter value of 25 gives a drive of 0.25.
    s.drive = signalDrive->load() * 0.01f;
    s.lowCutHz = 20.0f;
    s.highCutHz = 20000.0f;
    s.levelDb = signalLevel->load();
    s.pan = 0.0f;
    s.invert = signalInvert->load() > 0.5f;
    s.mute = signalMute->load() > 0.5f;
    s.spread = 0.0f;
    s.shape = bvx::TapeDeck::sine;
    return s;
}

void TrevassaProcessor::writeDeckSettings() noexcept
{
    // updateFilters() takes no arguments, so each deck's settings are assigned before it is
    // called.
    signalDeck.settings = signalDeckSettings();
    signalDeck.updateFilters();
    tapeL.settings = readDeck (tapeLRefs);
    tapeL.updateFilters();
    tapeR.settings = readDeck (tapeRRefs);
    tapeR.updateFilters();
}

void TrevassaProcessor::prepareDecks (double sampleRate)
{
    // Written first, so that the decks are prepared with the current parameter values already in
    // place.
    writeDeckSettings();
    signalDeck.prepare (sampleRate, signalDeckSeed);
    tapeL.prepare (sampleRate, tapeLSeed);
    tapeR.prepare (sampleRate, tapeRSeed);
}

void TrevassaProcessor::reset()
{
    signalDeck.reset();
    tapeL.reset();
    tapeR.reset();
}

void TrevassaProcessor::renderDecks (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    writeDeckSettings();
    // The signal deck gets both inputs, while each tape gets one channel and a null second input.
    // All three share outL and outR, so a deck that overwrote the buffers instead of adding to
    // them would erase the decks run before it.
    signalDeck.process (inL, inR, outL, outR, numSamples);
    tapeL.process (inL, nullptr, outL, outR, numSamples);
    tapeR.process (inR, nullptr, outL, outR, numSamples);
}

void TrevassaProcessor::publishReadout() noexcept
{
    // Slot 0 is Tape L and slot 1 is Tape R, the numbering that readDeck uses for the Easy motion.
    // The last argument is true while the tape is not muted.
    readout.publish (0, tapeL.tapeSpeed, tapeL.currentDelayMs, tapeLRefs.mute->load() < 0.5f);
    readout.publish (1, tapeR.tapeSpeed, tapeR.currentDelayMs, tapeRRefs.mute->load() < 0.5f);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TrevassaProcessor();
}
