#include "trevassa/PluginProcessor.h"

#include "common/DenormalGuard.h"
#include "common/NonFiniteInput.h"
#include "common/NearlyEqual.h"
#include "trevassa/Parameters.h"
#include "trevassa/PluginEditor.h"

#include <algorithm>
#include <cmath>

static_assert (LatencyBypass::delaySamples == TrevassaProcessor::latencySamples);

namespace
{
    // Seeds that make the three decks' wow, flutter and random LFO differ from
    // each other and repeat after every preparation.
    constexpr unsigned int signalDeckSeed = 4097;
    constexpr unsigned int tapeLSeed = 8194;
    constexpr unsigned int tapeRSeed = 12291;

    constexpr double outputRampSeconds = 0.03;

    // The decks' level law: silence at or below -59.9 dB, exactly unity around 0 dB.
    float gainFromDecibels (float db) noexcept
    {
        if (db <= -59.9f)
            return 0.0f;

        if (std::abs (db) < 0.0001f)
            return 1.0f;

        return std::pow (10.0f, 0.05f * db);
    }

    float load (const cskl::FiniteParameter* handle) noexcept
    {
        return handle->load();
    }

}

TrevassaProcessor::TrevassaProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "TrevassaState", createLayout())
{
    tapeLRefs = bindDeck ('l');
    tapeRRefs = bindDeck ('r');
    signalDrive = &finiteValues["s_drive"];
    signalLevel = &finiteValues["s_level"];
    signalInvert = &finiteValues["s_invert"];
    signalMute = &finiteValues["s_mute"];
    outputDb = &finiteValues["output"];
    easyMode = &finiteValues["mode"];
    easyVarispeed = &finiteValues["varispeed"];
    easyMovement = &finiteValues["movement"];
    easyOffset = &finiteValues["offset"];

    for (size_t i = 0; i < easyTrims.size(); ++i)
        easyTrims[i] = &finiteValues[easyTrimIds[i]];

    easyRefs.mode = parameters.getRawParameterValue ("mode");
    easyRefs.varispeed = parameters.getRawParameterValue ("varispeed");
    easyRefs.movement = parameters.getRawParameterValue ("movement");
    easyRefs.offset = parameters.getRawParameterValue ("offset");

    for (size_t i = 0; i < easyRefs.trims.size(); ++i)
        easyRefs.trims[i] = parameters.getRawParameterValue (easyTrimIds[i]);

    setLatencySamples (latencySamples);
    setCurrentProgram (0);

    releaseMessageThread(); // held since the guard was built, before any member
}

TrevassaProcessor::~TrevassaProcessor()
{
    // Held until the guard goes, after every member and the AudioProcessor base.
    holdMessageThread();
}

const juce::String TrevassaProcessor::getName() const { return "Trevassa"; }
double TrevassaProcessor::getTailLengthSeconds() const { return 0.2; }
bool TrevassaProcessor::acceptsMidi() const { return false; }
bool TrevassaProcessor::producesMidi() const { return false; }
bool TrevassaProcessor::isMidiEffect() const { return false; }
bool TrevassaProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* TrevassaProcessor::createEditor()
{
    return new TrevassaEditor (*this);
}

bool TrevassaProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
        && (input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo());
}

TrevassaProcessor::DeckRefs TrevassaProcessor::bindDeck (char letter)
{
    auto handle = [this, letter] (const char* suffix) { return &finiteValues[deckParameterId (letter, suffix)]; };

    DeckRefs refs;
    refs.delay = handle ("delay");
    refs.rate = handle ("rate");
    refs.depth = handle ("depth");
    refs.wow = handle ("wow");
    refs.flutter = handle ("flutter");
    refs.drive = handle ("drive");
    refs.lowcut = handle ("lowcut");
    refs.highcut = handle ("highcut");
    refs.level = handle ("level");
    refs.pan = handle ("pan");
    refs.invert = handle ("invert");
    refs.mute = handle ("mute");
    refs.shape = handle ("shape");
    return refs;
}

bvx::TapeDeck::Settings TrevassaProcessor::readDeck (const DeckRefs& refs) const noexcept
{
    bvx::TapeDeck::Settings s;
    s.delayMs = load (refs.delay);
    s.rateHz = load (refs.rate);
    s.depthMs = load (refs.depth);
    s.wow = load (refs.wow) * 0.01f;
    s.flutter = load (refs.flutter) * 0.01f;
    s.drive = load (refs.drive) * 0.01f;
    s.lowCutHz = load (refs.lowcut);
    s.highCutHz = load (refs.highcut);
    s.levelDb = load (refs.level);
    s.pan = load (refs.pan) * 0.01f;
    s.invert = load (refs.invert) > 0.5f;
    s.mute = load (refs.mute) > 0.5f;
    s.shape = (int) std::lround (load (refs.shape));

    if (hearsEasyPage())
    {
        // The Easy page replaces the five motion values; everything else stays the deck's own.
        const bool isTapeL = refs.delay == tapeLRefs.delay;
        const auto motion = heardEasyMapping().tapeMotion (isTapeL ? 0 : 1);
        s.delayMs = motion.delayMs;
        s.rateHz = motion.rateHz;
        s.depthMs = motion.depthMs;
        s.wow = motion.wow * 0.01f;
        s.flutter = motion.flutter * 0.01f;
    }

    return s;
}

bool TrevassaProcessor::hearsEasyPage() const noexcept
{
    return load (easyMode) < 0.5f;
}

bvx::EasyMapping TrevassaProcessor::heardEasyMapping() const noexcept
{
    auto trim = [this] (size_t i) { return load (easyTrims[i]); };
    const bvx::EasyTrims trims { trim (0), trim (1), trim (2), trim (3), trim (4), trim (5), trim (6), trim (7), trim (8) };
    return bvx::mapEasy (load (easyVarispeed), load (easyMovement), load (easyOffset), trims);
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
    s.drive = load (signalDrive) * 0.01f;
    s.lowCutHz = 20.0f;
    s.highCutHz = 20000.0f;
    s.levelDb = load (signalLevel);
    s.pan = 0.0f;
    s.invert = load (signalInvert) > 0.5f;
    s.mute = load (signalMute) > 0.5f;
    s.spread = 0.0f;
    s.shape = bvx::TapeDeck::sine;
    return s;
}

void TrevassaProcessor::writeDeckSettings() noexcept
{
    signalDeck.settings = signalDeckSettings();
    signalDeck.updateFilters();
    tapeL.settings = readDeck (tapeLRefs);
    tapeL.updateFilters();
    tapeR.settings = readDeck (tapeRRefs);
    tapeR.updateFilters();
}

void TrevassaProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    setLatencySamples (latencySamples);

    writeDeckSettings();
    signalDeck.prepare (sampleRate, signalDeckSeed);
    tapeL.prepare (sampleRate, tapeLSeed);
    tapeR.prepare (sampleRate, tapeRSeed);

    const int scratchSize = std::max (1, maximumBlockSize);

    if (scratch.getNumChannels() != 2 || scratch.getNumSamples() != scratchSize)
        scratch.setSize (2, scratchSize);

    scratch.clear();
    bypass.clear();

    outputGain.reset ((int) std::floor (outputRampSeconds * sampleRate));
    outputGain.setCurrentAndTargetValue (gainFromDecibels (load (outputDb)));
}

void TrevassaProcessor::releaseResources() {}

void TrevassaProcessor::reset()
{
    signalDeck.reset();
    tapeL.reset();
    tapeR.reset();
}

void TrevassaProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const cskl::ScopedDenormalGuard denormalGuard;

    const int numSamples = buffer.getNumSamples();

    if (numSamples == 0 || getTotalNumOutputChannels() < 2 || buffer.getNumChannels() < 2)
        return;

    // The decks' rings exist only after preparation.
    const int chunkCapacity = scratch.getNumSamples();

    if (chunkCapacity == 0)
    {
        buffer.clear();
        return;
    }

    const int numInputs = std::min (getTotalNumInputChannels(), buffer.getNumChannels());

    const float target = gainFromDecibels (load (outputDb));

    // A target that differs only by single-precision rounding is no change.
    if (! cskl::nearlyEqual (target, outputGain.getTargetValue()))
        outputGain.setTargetValue (target);

    // Blocks longer than prepared are rendered in prepared-size chunks, so the
    // scratch buffer never grows on the audio thread.
    for (int start = 0; start < numSamples; start += chunkCapacity)
        renderChunk (buffer, start, std::min (chunkCapacity, numSamples - start), numInputs);

    readout.tapeSpeed[0].exchange (tapeL.tapeSpeed);
    readout.tapeSpeed[1].exchange (tapeR.tapeSpeed);
    readout.headDelayMs[0].exchange (tapeL.currentDelayMs);
    readout.headDelayMs[1].exchange (tapeR.currentDelayMs);
    readout.tapeActive[0].exchange (load (tapeLRefs.mute) < 0.5f);
    readout.tapeActive[1].exchange (load (tapeRRefs.mute) < 0.5f);
}

void TrevassaProcessor::renderChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numInputs) noexcept
{
    float* inL = scratch.getWritePointer (0);
    float* inR = scratch.getWritePointer (1);

    if (numInputs == 0)
    {
        juce::FloatVectorOperations::clear (inL, numSamples);
        juce::FloatVectorOperations::clear (inR, numSamples);
    }
    else
    {
        // A mono input feeds both tape decks and both sides of the signal deck.
        juce::FloatVectorOperations::copy (inL, buffer.getReadPointer (0, start), numSamples);
        juce::FloatVectorOperations::copy (inR, buffer.getReadPointer (numInputs > 1 ? 1 : 0, start), numSamples);
        cskl::zeroNonFinite (inL, numSamples);
        cskl::zeroNonFinite (inR, numSamples);
    }

    bypass.remember (inL, inR, numSamples);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, start, numSamples);

    writeDeckSettings();

    float* outL = buffer.getWritePointer (0, start);
    float* outR = buffer.getWritePointer (1, start);
    signalDeck.process (inL, inR, outL, outR, numSamples);
    tapeL.process (inL, nullptr, outL, outR, numSamples);
    tapeR.process (inR, nullptr, outL, outR, numSamples);

    applyOutputGain (buffer, start, numSamples);
}

void TrevassaProcessor::applyOutputGain (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    float* outL = buffer.getWritePointer (0, start);
    float* outR = buffer.getWritePointer (1, start);

    if (! outputGain.isSmoothing())
    {
        const float gain = outputGain.getTargetValue();

        if (gain != 1.0f)
        {
            juce::FloatVectorOperations::multiply (outL, gain, numSamples);
            juce::FloatVectorOperations::multiply (outR, gain, numSamples);
        }

        return;
    }

    // A straight line in decibels over the ramp.
    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = outputGain.getNextValue();
        outL[i] *= gain;
        outR[i] *= gain;
    }
}

void TrevassaProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const cskl::ScopedDenormalGuard denormalGuard;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (numSamples == 0 || numChannels < 2)
        return;

    const int numInputs = std::min (getTotalNumInputChannels(), numChannels);

    for (int channel = 2; channel < numChannels; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (numInputs == 0)
        buffer.clear (0, 0, numSamples);

    // Mono in: the input channel feeds both sides.
    bypass.process (buffer.getReadPointer (0), buffer.getReadPointer (numInputs > 1 ? 1 : 0),
                    buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TrevassaProcessor();
}
