// The plug-in's entry point, in a file of its own: a program that links several products' code
// (the benchmarks) pulls in only the entry points it uses.
#include "dravenne/PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DravenneProcessor();
}
