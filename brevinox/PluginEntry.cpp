// The plug-in's entry point, on its own so that programs linking several products' code
// (benchmarks) pull in each product's processor without a second entry point.
#include "brevinox/PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrevinoxProcessor();
}
