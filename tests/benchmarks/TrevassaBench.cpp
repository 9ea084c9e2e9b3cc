// The whole Trevassa processor: three decks, 48 kHz stereo, 512-sample blocks; with the
// decks' drive on (the saturation stage running) and, for comparison, off.
#include "trevassa/PluginProcessor.h"

#include "ProcessorBench.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

    renderWholeProcessor (state, processor, sampleRate, blockSize);
}

BENCHMARK (TrevassaWholeProcessor)->ArgName ("driveOn")->Arg (1)->Arg (0);
