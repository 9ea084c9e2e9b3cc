// The whole Dravenne processor with every stage active: the chain, the output gain and the meter,
// 48 kHz stereo, 512-sample host blocks. Reported as real-time factor.
#include "dravenne/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <random>

static void DravenneWholeProcessor (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // The parameter tree runs a message-thread timer: give it a message manager.
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    DravenneProcessor processor;
    processor.applySound ({ 20, 50, 60, 50, 50, 50, 80, 80, 90, 90 });
    if (auto* output = processor.getParameterTree().getParameter ("output"))
        output->setValueNotifyingHost (output->convertTo0to1 (-2.0f)); // the gain stage at work too

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> noise (-0.25f, 0.25f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, noise (rng));

    juce::MidiBuffer midi;

    for (int i = 0; i < 200; ++i) // past the glides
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

BENCHMARK (DravenneWholeProcessor);
