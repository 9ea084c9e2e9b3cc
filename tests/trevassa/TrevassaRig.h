#pragma once

// A Trevassa processor as a host would drive it: a bus layout, parameters set
// in real units, preparation, and audio rendered block by block.
#include "trevassa/PluginProcessor.h"

#include <functional>
#include <vector>

namespace trevassa_test
{

using Channels = std::vector<std::vector<float>>;

class Rig
{
public:
    explicit Rig (int numInputs = 2)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (numInputs == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.getParameterTree().getParameter (id);
        jassert (p != nullptr);
        return *p;
    }

    float value (const juce::String& id) { return processor.getParameterTree().getRawParameterValue (id)->load(); }

    void set (const juce::String& id, float realValue)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (realValue));
    }

    void prepare (double sampleRate = 48000.0, int maximumBlockSize = 512)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
        processor.prepareToPlay (sampleRate, maximumBlockSize);
    }

    // Renders the input (one channel for a mono input, two for stereo) in
    // blocks whose sizes nextBlockSize chooses; returns the two output channels.
    // beforeBlock runs between blocks (parameter automation).
    Channels render (const Channels& input, const std::function<int()>& nextBlockSize,
                     const std::function<void (int firstSample)>& beforeBlock = {}, bool bypassed = false)
    {
        const int total = (int) input[0].size();
        Channels output (2, std::vector<float> ((size_t) total));
        juce::MidiBuffer midi;
        int position = 0;

        while (position < total)
        {
            const int n = std::min (nextBlockSize(), total - position);

            if (beforeBlock)
                beforeBlock (position);

            juce::AudioBuffer<float> buffer (2, n);

            for (int channel = 0; channel < 2; ++channel)
            {
                const auto& source = input[std::min ((size_t) channel, input.size() - 1)];

                // A mono input leaves whatever the host had in the second channel.
                if (channel < (int) input.size())
                    std::copy_n (source.begin() + position, n, buffer.getWritePointer (channel));
                else
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.3f, n);
            }

            if (bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);

            for (int channel = 0; channel < 2; ++channel)
                std::copy_n (buffer.getReadPointer (channel), n, output[(size_t) channel].begin() + position);

            position += n;
        }

        return output;
    }

    Channels render (const Channels& input, int blockSize = 512)
    {
        return render (input, [blockSize] { return blockSize; });
    }

    TrevassaProcessor processor;
};

} // namespace trevassa_test
