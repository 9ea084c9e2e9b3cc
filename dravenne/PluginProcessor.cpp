#include "dravenne/PluginProcessor.h"

#include "common/DenormalGuard.h"
#include "dravenne/FactoryPresets.h"
#include "dravenne/PluginEditor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr size_t outputIndex = 10;
constexpr double outputRampSeconds = 0.03;
constexpr double meterTimeConstantSeconds = 0.065;

// Exactly unity near 0 dB, so the gain stage can leave the chain's output untouched.
float gainFromDecibels (float db) noexcept
{
    if (std::abs (db) < 0.05f)
        return 1.0f;

    return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
}
} // namespace

juce::File DravenneProcessor::presetFolderOverride;

DravenneProcessor::DravenneProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Dravenne", createLayout())
{
    for (size_t i = 0; i < ids::sound.size(); ++i)
    {
        raw[i] = parameters.getRawParameterValue (ids::sound[i]);
        lastFinite[i] = dvn::soundDefault (i);
    }

    raw[outputIndex] = parameters.getRawParameterValue (ids::output);
    lastFinite[outputIndex] = 0.0f;

    loadedSound = currentSound();

    openToCallbacks(); // shut since the guard was built, before any member
}

DravenneProcessor::~DravenneProcessor()
{
    // Shut for good: no callback runs on what goes from here on.
    shutToCallbacks();
}

void DravenneProcessor::showLoaded()
{
    if (auto* editor = dynamic_cast<DravenneEditor*> (getActiveEditor()))
        editor->refreshPresetName();
}

const juce::String DravenneProcessor::getName() const { return "Dravenne"; }
double DravenneProcessor::getTailLengthSeconds() const { return 4.0; }
bool DravenneProcessor::acceptsMidi() const { return false; }
bool DravenneProcessor::producesMidi() const { return false; }
bool DravenneProcessor::isMidiEffect() const { return false; }
bool DravenneProcessor::hasEditor() const { return true; }
void DravenneProcessor::releaseResources() {}

juce::AudioProcessorEditor* DravenneProcessor::createEditor()
{
    return new DravenneEditor (*this);
}

bool DravenneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (out == juce::AudioChannelSet::mono())
        return in == juce::AudioChannelSet::mono();

    if (out == juce::AudioChannelSet::stereo())
        return in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo();

    return false;
}

// Audio thread: each value read once; a non-finite one (a host may send NaN) is replaced by the
// last finite value, so the chain and the gain never see it.
dvn::Settings DravenneProcessor::settingsSnapshot() noexcept
{
    for (size_t i = 0; i < raw.size(); ++i)
    {
        const float value = raw[i]->load (std::memory_order_relaxed);

        if (std::isfinite (value))
            lastFinite[i] = value;
    }

    dvn::Settings s;
    s.tone = lastFinite[0] / 50.0f;
    s.drive = lastFinite[1] * 0.01f;
    s.compressor = lastFinite[2] * 0.01f;
    s.chorus = lastFinite[3] * 0.01f;
    s.doubleAmount = lastFinite[4] * 0.01f;
    s.echo = lastFinite[5] * 0.01f;
    s.space = lastFinite[6] * 0.01f;
    s.compressorMix = lastFinite[7] * 0.01f;
    s.echoMix = lastFinite[8] * 0.01f;
    s.spaceMix = lastFinite[9] * 0.01f;
    return s;
}

float DravenneProcessor::outputGainTarget() noexcept
{
    return gainFromDecibels (lastFinite[outputIndex]);
}

void DravenneProcessor::prepareToPlay (double sampleRate, int)
{
    chain.prepare (sampleRate);
    chain.set (settingsSnapshot());
    chain.reset();

    outputGain.setRampLength ((int) std::floor (sampleRate * outputRampSeconds));
    const double meterDecayPerSample = std::exp (-1.0 / (meterTimeConstantSeconds * sampleRate));
    meterCoefficient = (float) (1.0 - meterDecayPerSample);
    meterDecay = (float) meterDecayPerSample;
    meterDecay4 = (float) std::pow (meterDecayPerSample, 4.0);
    meterValue = 0.0f;
    outputGain.setCurrentAndTarget (outputGainTarget());
}

void DravenneProcessor::reset()
{
    chain.reset();
}

void DravenneProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const cskl::AudioCallbackScope inAudioCallback;
    juce::AudioProcessor::processBlockBypassed (buffer, midi);
}

void DravenneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const cskl::AudioCallbackScope inAudioCallback;
    const cskl::ScopedDenormalGuard denormalGuard;

    const int n = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (getTotalNumInputChannels() == 1 && getTotalNumOutputChannels() >= 2 && numChannels >= 2 && n >= 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, n);

    chain.set (settingsSnapshot());

    // The chain takes a long block in sub-blocks of 256 and reports the deepest gain reduction of
    // them all, so a short peak still shows.
    if (numChannels >= 1 && n >= 1)
    {
        const bool stereo = getTotalNumOutputChannels() >= 2 && numChannels >= 2;
        float* channels[2] = { buffer.getWritePointer (0), stereo ? buffer.getWritePointer (1) : nullptr };
        chain.run (channels, stereo ? 2 : 1, n);
    }

    gainReductionDb.store (chain.gainReductionDb, std::memory_order_relaxed);

    outputGain.setTarget (outputGainTarget());

    const int numOut = std::min (numChannels, getTotalNumOutputChannels());
    float* const* out = buffer.getArrayOfWritePointers();

    if (outputGain.isRamping())
    {
        for (int i = 0; i < n; ++i)
        {
            const float gain = outputGain.next();

            for (int channel = 0; channel < numOut; ++channel)
                out[channel][i] *= gain;
        }
    }
    else if (outputGain.getTarget() != 1.0f)
    {
        // A settled gain is the same for every sample: one factor per channel, in a loop that
        // vectorises.
        const float gain = outputGain.getTarget();

        for (int channel = 0; channel < numOut; ++channel)
        {
            float* samples = out[channel];

            for (int i = 0; i < n; ++i)
                samples[i] *= gain;
        }
    }

    if (n >= 1)
    {
        const auto divisor = (float) std::max (numOut, 1);
        const auto power = [&] (int i) noexcept
        {
            float sum = 0.0f;

            for (int channel = 0; channel < numOut; ++channel)
            {
                const float sample = out[channel][i];
                sum += sample * sample;
            }

            return sum / divisor;
        };

        // The one-pole follower taken four samples at a step: the value carried from step to step
        // waits on one multiply and one add per four samples, and the four powers weigh in beside it.
        const float c = meterCoefficient, a = meterDecay, a4 = meterDecay4;
        float m = meterValue;
        int i = 0;

        for (; i + 4 <= n; i += 4)
        {
            const float fresh = ((c * power (i) * a + c * power (i + 1)) * a + c * power (i + 2)) * a + c * power (i + 3);
            m = m * a4 + fresh;
        }

        for (; i < n; ++i)
            m = m * a + c * power (i);

        meterValue = m;
    }

    if (meterValue < 1.0e-12f)
        meterValue = 0.0f;

    meterLevel.store (meterValue, std::memory_order_relaxed);
}
