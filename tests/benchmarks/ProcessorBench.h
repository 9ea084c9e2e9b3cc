/*
 * Shared timing loop for benchmarks that hand over a ready-made processor.
 */
#pragma once

// Times a whole plug-in processor on one block of stereo noise, repeated, and reports the
// real-time factor of the audio rendered.
#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <random>

// Choose the program and parameters before the call: preparation happens here, once, outside the
// timed loop.
inline void renderWholeProcessor (benchmark::State& state, juce::AudioProcessor& processor, double sampleRate, int blockSize)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, noise (rng));

    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        // processBlock overwrites its buffer, so the noise is copied back each time; otherwise the
        // processor would be fed its own output.
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // With 512 samples at 48 kHz an iteration is 10.67 ms of audio, so 1000 iterations in 0.1 s
    // report about 107.
    state.counters["xRealTime"] = benchmark::Counter ((double) blockSize / sampleRate * (double) state.iterations(),
                                                      benchmark::Counter::kIsRate);
}
