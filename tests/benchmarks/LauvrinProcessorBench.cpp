// The whole Marquene Lauvrin processor with each factory rack, 48 kHz stereo, 512-sample host
// blocks of noise, as a host plays it. Reported as real-time factor.
#include "WholeProcessorBench.h"

#include "lauvrin/engine/FactoryRacks.h"
#include "lauvrin/processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

static void LauvrinFactoryRack (benchmark::State& state)
{
    // The parameter tree runs a message-thread timer: give it a message manager.
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    // Three chains of 32 units each: the processor lives on the heap.
    const auto processor = std::make_unique<LauvrinProcessor>();
    const auto index = (int) state.range (0);
    processor->setCurrentProgram (index);
    state.SetLabel (lauvrin::presets::factory[(std::size_t) index].name);
    measureWholeProcessor (state, *processor, 48000.0, 512, 0.5f, 100); // timed past the fades
}

BENCHMARK (LauvrinFactoryRack)->ArgName ("rack")->DenseRange (0, (int) lauvrin::presets::factory.size() - 1);
