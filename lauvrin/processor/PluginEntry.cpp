#include "PluginProcessor.h"

// The plug-in wrappers' factory. It sits in its own object file so that a program linking the code
// of several products (the benchmarks) does not see one factory per product.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LauvrinProcessor();
}
