/*
 * Runs the block loop around a product's decks. processBlock splits the host's block into chunks,
 * and renderChunk copies the input to a scratch buffer, feeds the bypass delay, clears the output,
 * lets the product's renderDecks add into it and applies the output gain. processBlockBypassed
 * plays from that same delay line, so both paths must keep it current. prepareToPlay has to come
 * before processBlock, which otherwise gives silence. Deck values reach the engine as handles from
 * bindDeck, turned into settings by readDeck and, where wanted, overwritten by takeMotion.
 */
#include "tapedeck/processor/TapeDoublerProcessor.h"

#include "common/DenormalGuard.h"
#include "common/NearlyEqual.h"
#include "common/NonFiniteInput.h"
#include "tapedeck/processor/DeckParameters.h"

#include <algorithm>
#include <cmath>

// The bypass delay and the reported latency are separate constants. If they differed, bypassing
// would shift the audio in time.
static_assert (LatencyBypass::delaySamples == TapeDoublerProcessor::latencySamples);

namespace
{
    // At 48 kHz this is a ramp of 1440 samples.
    constexpr double outputRampSeconds = 0.03;

    // The decks' level law: silence at or below -59.9 dB, exactly unity around 0 dB.
    float gainFromDecibels (float db) noexcept
    {
        if (db <= -59.9f)
            return 0.0f;

        // An exact 1 lets applyOutputGain skip the multiplication; pow on a value just off zero
        // could miss it.
        if (std::abs (db) < 0.0001f)
            return 1.0f;

        return std::pow (10.0f, 0.05f * db);
    }
}

// The product and the preset list are kept by reference, so both must outlive the processor. The
// list needs at least one entry, because loadProgram (0) indexes it unchecked.
TapeDoublerProcessor::TapeDoublerProcessor (const TapeProduct& productToUse, const std::vector<Preset>& presets,
                                            juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      product (productToUse),
      parameters (*this, nullptr, productToUse.stateType, std::move (layout)),
      factoryPresets (presets)
{
    outputDb = bindValue ("output");
    setLatencySamples (latencySamples);
    loadProgram (0); // at once, on whichever thread builds the instance
}

TapeDoublerProcessor::~TapeDoublerProcessor() = default;

const juce::String TapeDoublerProcessor::getName() const { return product.name; }
// For comparison, the longest deck delay setting is 120 ms.
double TapeDoublerProcessor::getTailLengthSeconds() const { return 0.2; }
bool TapeDoublerProcessor::acceptsMidi() const { return false; }
bool TapeDoublerProcessor::producesMidi() const { return false; }
bool TapeDoublerProcessor::isMidiEffect() const { return false; }
bool TapeDoublerProcessor::hasEditor() const { return true; }

// The handles point into finiteValues, so they must not be used after the processor is gone. The
// suffixes have to match those in addDeckGroup.
TapeDoublerProcessor::DeckRefs TapeDoublerProcessor::bindDeck (char letter)
{
    auto value = [this, letter] (const char* suffix) { return bindValue (deckParameterId (letter, suffix)); };

    DeckRefs refs;
    refs.delay = value ("delay");
    refs.rate = value ("rate");
    refs.depth = value ("depth");
    refs.wow = value ("wow");
    refs.flutter = value ("flutter");
    refs.drive = value ("drive");
    refs.lowcut = value ("lowcut");
    refs.highcut = value ("highcut");
    refs.level = value ("level");
    refs.pan = value ("pan");
    refs.invert = value ("invert");
    refs.mute = value ("mute");
    refs.shape = value ("shape");
    return refs;
}

// The handles are not checked for null, so refs must come from bindDeck and not be a default
// DeckRefs.
bvx::TapeDeck::Settings TapeDoublerProcessor::readDeck (const DeckRefs& refs) const noexcept
{
    bvx::TapeDeck::Settings s;
    s.delayMs = refs.delay->load();
    s.rateHz = refs.rate->load();
    s.depthMs = refs.depth->load();
    // Percent becomes a fraction, 40 to 0.4; pan goes from -100..100 to -1..1 in the same way.
    s.wow = refs.wow->load() * 0.01f;
    s.flutter = refs.flutter->load() * 0.01f;
    s.drive = refs.drive->load() * 0.01f;
    s.lowCutHz = refs.lowcut->load();
    s.highCutHz = refs.highcut->load();
    s.levelDb = refs.level->load();
    s.pan = refs.pan->load() * 0.01f;
    s.invert = refs.invert->load() > 0.5f;
    s.mute = refs.mute->load() > 0.5f;
    // Rounding rather than truncating keeps an index that arrives as 1.9999 at 2.
    s.shape = (int) std::lround (refs.shape->load());
    return s;
}

// Call this after readDeck, which would otherwise overwrite these five values. Wow and flutter
// arrive in percent like the parameters.
void TapeDoublerProcessor::takeMotion (bvx::TapeDeck::Settings& settings, const bvx::ProMotion& motion) noexcept
{
    settings.delayMs = motion.delayMs;
    settings.rateHz = motion.rateHz;
    settings.depthMs = motion.depthMs;
    settings.wow = motion.wow * 0.01f;
    settings.flutter = motion.flutter * 0.01f;
}

void TapeDoublerProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    setLatencySamples (latencySamples);
    prepareDecks (sampleRate);

    // At least one sample, because processBlock takes a scratch size of 0 to mean that nothing has
    // been prepared.
    const int scratchSize = std::max (1, maximumBlockSize);

    if (scratch.getNumChannels() != 2 || scratch.getNumSamples() != scratchSize)
        scratch.setSize (2, scratchSize);

    scratch.clear();
    bypass.clear();

    // Setting the length first and then current and target together starts playback at the right
    // gain, without a ramp.
    outputGain.reset ((int) std::floor (outputRampSeconds * sampleRate));
    outputGain.setCurrentAndTargetValue (gainFromDecibels (outputDb->load()));
}

void TapeDoublerProcessor::releaseResources() {}

// A block of 1200 samples after preparing for 512 is rendered as 512, 512 and 176. The gain target
// is read once per block, and its ramp runs on across the chunks.
void TapeDoublerProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const cskl::AudioCallbackScope inAudioCallback;
    const cskl::ScopedDenormalGuard denormalGuard;

    const int numSamples = buffer.getNumSamples();
    const int numOutputs = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());

    if (numSamples == 0 || numOutputs == 0)
        return;

    // The decks' rings exist only after preparation.
    const int chunkCapacity = scratch.getNumSamples();

    if (chunkCapacity == 0)
    {
        // Input and output share this buffer, so returning without clearing it would pass the dry
        // input through.
        buffer.clear();
        return;
    }

    const int numInputs = std::min (getTotalNumInputChannels(), buffer.getNumChannels());

    const float target = gainFromDecibels (outputDb->load());

    // A target that differs only by single-precision rounding is no change.
    if (! cskl::nearlyEqual (target, outputGain.getTargetValue()))
        outputGain.setTargetValue (target);

    // Blocks longer than prepared are rendered in prepared-size chunks, so the
    // scratch buffer never grows on the audio thread.
    for (int start = 0; start < numSamples; start += chunkCapacity)
        renderChunk (buffer, start, std::min (chunkCapacity, numSamples - start), numInputs, numOutputs);

    // Once per block, after the last chunk.
    publishReadout();
}

void TapeDoublerProcessor::renderChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numInputs,
                                        int numOutputs) noexcept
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
        // A mono input feeds both sides of every deck.
        juce::FloatVectorOperations::copy (inL, buffer.getReadPointer (0, start), numSamples);
        juce::FloatVectorOperations::copy (inR, buffer.getReadPointer (numInputs > 1 ? 1 : 0, start), numSamples);
        // This comes before the bypass delay and the decks, so a NaN or infinity is neither stored
        // nor replayed later.
        cskl::zeroNonFinite (inL, numSamples);
        cskl::zeroNonFinite (inR, numSamples);
    }

    bypass.remember (inL, inR, numSamples);

    // Channels beyond the outputs are silenced too, but only over this chunk: the later samples
    // are input still to be read.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, start, numSamples);

    float* outL = buffer.getWritePointer (0, start);
    float* outR = numOutputs > 1 ? buffer.getWritePointer (1, start) : nullptr;
    renderDecks (inL, inR, outL, outR, numSamples);
    applyOutputGain (outL, outR, numSamples);
}

void TapeDoublerProcessor::applyOutputGain (float* outL, float* outR, int numSamples) noexcept
{
    if (! outputGain.isSmoothing())
    {
        const float gain = outputGain.getTargetValue();

        // The exact comparison works because gainFromDecibels returns exactly 1 around 0 dB.
        if (gain != 1.0f)
        {
            juce::FloatVectorOperations::multiply (outL, gain, numSamples);

            if (outR != nullptr)
                juce::FloatVectorOperations::multiply (outR, gain, numSamples);
        }

        return;
    }

    // A straight line in decibels over the ramp.
    for (int i = 0; i < numSamples; ++i)
    {
        // Taken once per sample for both channels; a second call would double the ramp's speed and
        // set the sides apart.
        const float gain = outputGain.getNextValue();
        outL[i] *= gain;

        if (outR != nullptr)
            outR[i] *= gain;
    }
}

// Needs no preparation, since the delay line has a fixed size. The decks and the output gain are
// not run here.
void TapeDoublerProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const cskl::AudioCallbackScope inAudioCallback;
    const cskl::ScopedDenormalGuard denormalGuard;

    const int numSamples = buffer.getNumSamples();
    const int numOutputs = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());

    if (numSamples == 0 || numOutputs == 0)
        return;

    const int numInputs = std::min (getTotalNumInputChannels(), buffer.getNumChannels());

    for (int channel = numOutputs; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    // With no input, both read pointers below are channel 0. Clearing it feeds silence in while
    // the delay line still plays out its last 23 samples.
    if (numInputs == 0)
        buffer.clear (0, 0, numSamples);

    // Mono in: the input channel feeds both sides.
    bypass.process (buffer.getReadPointer (0), buffer.getReadPointer (numInputs > 1 ? 1 : 0),
                    buffer.getWritePointer (0), numOutputs > 1 ? buffer.getWritePointer (1) : nullptr, numSamples);
}

// Index and name are set before the host is told, so a host that asks back at once gets the new
// ones. restoreState accepts the -1 again from a saved project.
void TapeDoublerProcessor::finishRandomSound()
{
    currentProgram = -1;
    setPresetName ("Random");
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}
