#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <random>

// Runs a prepared-on-the-spot processor over the same block of stereo noise, as a host's render
// loop does, and reports the real-time factor. Warm-up blocks let glides settle before timing.
inline void measureWholeProcessor (benchmark::State& state, juce::AudioProcessor& processor, double sampleRate, int blockSize,
                                   float noiseLevel = 0.5f, int warmUpBlocks = 0)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> noise (-noiseLevel, noiseLevel);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, noise (rng));

    juce::MidiBuffer midi;
    for (int i = 0; i < warmUpBlocks; ++i)
    {
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
    }
    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["xRealTime"] = benchmark::Counter ((double) blockSize / sampleRate * (double) state.iterations(),
                                                      benchmark::Counter::kIsRate);
}
