// The whole Brevinox processor: both decks with their drive on, Easy mode (Deck B
// following the macros), 48 kHz stereo, 512-sample blocks; on the default sound
// ("Classic ADT") and on "Random Wobble" (random oscillator shape, spread).
#include "brevinox/PluginProcessor.h"

#include "WholeProcessorBench.h"

#include <juce_gui_basics/juce_gui_basics.h>

static void BrevinoxWholeProcessor (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // The parameter tree runs a message-thread timer: give it a message manager.
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    BrevinoxProcessor processor;
    processor.setCurrentProgram ((int) state.range (0));
    auto& parameters = processor.getParameterTree();

    for (const char* id : { "a_drive", "b_drive" })
        parameters.getParameter (id)->setValueNotifyingHost (parameters.getParameter (id)->convertTo0to1 (30.0f));

    measureWholeProcessor (state, processor, sampleRate, blockSize);
}

BENCHMARK (BrevinoxWholeProcessor)->ArgName ("program")->Arg (0)->Arg (5);
