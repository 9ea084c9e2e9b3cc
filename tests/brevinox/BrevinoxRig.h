#pragma once

// A Brevinox processor as a host drives it: parameters set in real units before
// or between blocks, then prepared on a bus layout and rendered through the
// shared test renderer.
#include "brevinox/PluginProcessor.h"

#include "support/ParameterValues.h"
#include "support/ProcessorRenderer.h"

#include <memory>
#include <vector>

namespace brevinox_test
{

using Channels = std::vector<std::vector<float>>;
using cskl::test::BlockPlan;

class Rig
{
public:
    juce::RangedAudioParameter& parameter (const juce::String& id) { return cskl::test::parameterOf (processor, id); }
    float value (const juce::String& id) { return cskl::test::rawValueOf (processor, id); }
    void set (const juce::String& id, float realValue) { cskl::test::setRealValue (processor, id, realValue); }

    // Every parameter's real value, in the host's order.
    std::vector<float> values()
    {
        std::vector<float> all;

        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                all.push_back (ranged->convertFrom0to1 (ranged->getValue()));

        return all;
    }

    bool prepare (int inputs, int outputs, double sampleRate = 48000.0, int maximumBlockSize = 512)
    {
        host = std::make_unique<cskl::test::ProcessorRenderer> (processor, sampleRate, maximumBlockSize, inputs, outputs);
        return host->layoutAccepted();
    }

    Channels render (const Channels& input, const BlockPlan& plan = BlockPlan::fixed (512), bool bypassed = false)
    {
        return host->render (input, plan, bypassed);
    }

    BrevinoxProcessor processor;
    std::unique_ptr<cskl::test::ProcessorRenderer> host;
};

// Counts what the host is told about the program.
class ProgramNotices : private juce::AudioProcessorListener
{
public:
    explicit ProgramNotices (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~ProgramNotices() override { processor.removeListener (this); }

    int count = 0;

private:
    juce::AudioProcessor& processor;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++count;
    }
};

} // namespace brevinox_test
