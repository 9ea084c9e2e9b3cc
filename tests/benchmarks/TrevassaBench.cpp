// The whole Trevassa processor: three decks, 48 kHz stereo, 512-sample blocks; with the
// decks' drive on (the saturation stage running) and, for comparison, off.
#include "trevassa/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <random>

static void TrevassaWholeProcessor (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // The parameter tree runs a message-thread timer: give it a message manager.
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    TrevassaProcessor processor;
    processor.setCurrentProgram (0); // Easy page, both tapes modulated and driven
    auto& parameters = processor.getParameterTree();

    for (const char* id : { "s_drive", "l_drive", "r_drive" })
        if (auto* p = parameters.getParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (state.range (0) != 0 ? 30.0f : 0.0f));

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

BENCHMARK (TrevassaWholeProcessor)->ArgName ("driveOn")->Arg (1)->Arg (0);
