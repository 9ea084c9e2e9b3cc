#pragma once

// A Trevassa processor as a host drives it: parameters set in real units
// before or between blocks, then prepared and rendered through the shared renderer.
#include "trevassa/PluginProcessor.h"

#include "support/ParameterValues.h"
#include "support/ProcessorRenderer.h"

#include <memory>
#include <vector>

namespace trevassa_test
{

using Channels = std::vector<std::vector<float>>;
using cskl::test::BlockPlan;

class Rig
{
public:
    explicit Rig (int inputChannels = 2) : numInputs (inputChannels) {}

    juce::RangedAudioParameter& parameter (const juce::String& id) { return cskl::test::parameterOf (processor, id); }
    float value (const juce::String& id) { return cskl::test::rawValueOf (processor, id); }
    void set (const juce::String& id, float realValue) { cskl::test::setRealValue (processor, id, realValue); }

    // Sets the bus layout (mono or stereo in, stereo out) and prepares.
    void prepare (double sampleRate = 48000.0, int maximumBlockSize = 512)
    {
        host = std::make_unique<cskl::test::ProcessorRenderer> (processor, sampleRate, maximumBlockSize, numInputs, 2);
    }

    Channels render (const Channels& input, const BlockPlan& plan = BlockPlan::fixed (512), bool bypassed = false)
    {
        return host->render (input, plan, bypassed);
    }

    TrevassaProcessor processor;
    std::unique_ptr<cskl::test::ProcessorRenderer> host;

private:
    int numInputs;
};

} // namespace trevassa_test
