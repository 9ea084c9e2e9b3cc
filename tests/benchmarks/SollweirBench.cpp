// The whole Sollweir processor at 48 kHz stereo in 512-sample blocks, with the default sound
// (full depth, the tide moving the line) and with the busiest tide.
#include "WholeProcessorBench.h"

#include "sollweir/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

static void SollweirWholeProcessor (benchmark::State& state)
{
    // The parameter tree runs a message-thread timer: give it a message manager.
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    SollweirProcessor processor;
    processor.setCurrentProgram ((int) state.range (0));
    measureWholeProcessor (state, processor, 48000.0, 512);
}

// Program 0 is the default sound, program 3 ("Nervous Tape") the busiest tide.
BENCHMARK (SollweirWholeProcessor)->ArgName ("program")->Arg (0)->Arg (3);
