// The whole Dravenne processor with every stage active: the chain, the output gain and the meter,
// 48 kHz stereo, 512-sample host blocks. Reported as real-time factor.
#include "WholeProcessorBench.h"

#include "dravenne/FactoryPresets.h"
#include "dravenne/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

    measureWholeProcessor (state, processor, sampleRate, blockSize, 0.25f, 200); // timed past the glides
}

BENCHMARK (DravenneWholeProcessor);

// Each factory program as the host loads it, over the same noise, timed past the glides.
static void DravenneFactoryProgram (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    DravenneProcessor processor;
    const auto index = (int) state.range (0);
    processor.setCurrentProgram (index);
    state.SetLabel (dvnpresets::factory()[(std::size_t) index].name);
    measureWholeProcessor (state, processor, 48000.0, 512, 0.25f, 200);
}

BENCHMARK (DravenneFactoryProgram)->ArgName ("program")->DenseRange (0, dvnpresets::count - 1);
