#include "pellonar/processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{

// The whole plug-in as a host runs it: one second of stereo audio in 512-sample blocks through
// processBlock (snapshot, block driver, both racks). Argument: 0 = the default sound, 1 = a morph
// halfway to a stored sound with another chain order, so both racks run; 2 and 3 = two factory
// morph presets whose sounds use different chain orders and most modules, held at morph 0.5;
// 4 and 5 = the same two as they load, the automatic morph sweeping from 0.5, so every blended
// value moves from sub-block to sub-block.
const char* const kMorphPrograms[] = {"Out of Order Morph: World Turns Over", "Bus Morph: Master Meltdown"};

void PellonarProcessorBlock(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const double rate = 48000.0;
    const int block = 512;
    auto processor = std::make_unique<PellonarProcessor>();
    if (state.range(0) == 1)
    {
        processor->properties.set("abOther", "<PellonarPreset><PARAM id=\"order\" value=\"40000\"/>"
                                             "<PARAM id=\"rotorOn\" value=\"1\"/></PellonarPreset>");
        processor->updateOther();
        auto* morph = processor->tree.getParameter("morph");
        morph->setValueNotifyingHost(0.5f);
    }
    else if (state.range(0) >= 2)
    {
        const juce::String wanted = kMorphPrograms[(state.range(0) - 2) % 2];
        int program = -1;
        for (int i = 0; i < processor->getNumPrograms(); ++i)
            if (processor->getProgramName(i) == wanted)
                program = i;
        if (program < 0)
        {
            state.SkipWithError("factory program missing");
            return;
        }
        processor->setCurrentProgram(program);
        processor->tree.getParameter("morph")->setValueNotifyingHost(0.5f);
        if (state.range(0) < 4)
            if (auto* autoMorph = processor->tree.getParameter("morphAuto"))
                autoMorph->setValueNotifyingHost(0.0f);
    }
    processor->setRateAndBufferSizeDetails(rate, block);
    processor->prepareToPlay(rate, block);

    // One second of two sines, made before timing so that only the processor is timed.
    const int second = static_cast<int>(rate) / block * block;
    juce::AudioBuffer<float> music(2, second);
    for (int i = 0; i < second; ++i)
    {
        music.setSample(0, i, 0.3f * std::sin(0.05f * static_cast<float>(i)));
        music.setSample(1, i, 0.3f * std::sin(0.031f * static_cast<float>(i)));
    }
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (int done = 0; done < second; done += block)
        {
            buffer.copyFrom(0, 0, music, 0, done, block);
            buffer.copyFrom(1, 0, music, 1, done, block);
            processor->processBlock(buffer, midi);
        }
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(state.iterations()) * second / rate,
                                                     benchmark::Counter::kIsRate);
}

BENCHMARK(PellonarProcessorBlock)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

} // namespace
