// The whole Sollweir processor at 48 kHz stereo in 512-sample blocks, with the default sound
// (full depth, the tide moving the line) and with the fastest tide.
#include "sollweir/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <random>

static void SollweirWholeProcessor (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // The parameter tree runs a message-thread timer: give it a message manager.
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    SollweirProcessor processor;
    processor.setCurrentProgram ((int) state.range (0));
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
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["xRealTime"] = benchmark::Counter ((double) blockSize / sampleRate * (double) state.iterations(),
                                                      benchmark::Counter::kIsRate);
}

// Program 0 is the default sound, program 3 ("Nervous Tape") the busiest tide.
BENCHMARK (SollweirWholeProcessor)->ArgName ("program")->Arg (0)->Arg (3);
