#pragma once

#include "support/ProcessorRenderer.h"

#include <string>
#include <vector>

namespace cskl::test
{
// What a broken host sends: normalised parameter values (non-finite and outside 0..1) and play-head
// positions and tempi (non-finite and absurd, while playing).
struct BrokenHostValues
{
    std::vector<float> parameterValues;
    std::vector<double> times;

    static BrokenHostValues all();
};

struct BrokenHostValuesResult
{
    std::string firstFault; // empty when every checked sample was finite
    double lastBlocksRms = 0.0;
};

// Renders noise through the renderer's processor in blocks of blockSize while walking the broken
// values: for each broken play-head position, then tempo, then for each parameter and each broken
// value, one normal block, one block with the broken value, then the value from before and two more
// blocks. With checkBrokenBlocks every sample must be finite; without, only the samples from the
// block after the value is good again. Framework range checks hit by the broken values are expected.
BrokenHostValuesResult walkBrokenHostValues (ProcessorRenderer& host,
                                             const std::vector<juce::AudioProcessorParameter*>& parameters,
                                             int blockSize, const BrokenHostValues& values, bool checkBrokenBlocks);
} // namespace cskl::test
