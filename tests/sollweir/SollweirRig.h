/*
 * Wraps a processor so that tests read and write its parameters by ID in their own units,
 * converting to and from the 0..1 values a host deals in. A separate listener tallies program
 * changes; it keeps a reference, so it must be destroyed before the processor.
 */
#pragma once

#include "sollweir/PluginProcessor.h"

#include <memory>

namespace sollweir_test
{
// A processor as a host holds it, with its parameters by ID.
struct Rig
{
    std::unique_ptr<SollweirProcessor> processor = std::make_unique<SollweirProcessor>();

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor->state.getParameter (id);
        // Throwing ends the test on a mistyped ID, where going on would dereference null.
        if (p == nullptr)
            throw std::runtime_error ("no parameter " + id.toStdString());
        return *p;
    }

    float value (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    void set (const juce::String& id, float value) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (value)); }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    }
};

// Counts the program-changed notices a host receives.
class ProgramNotices final : private juce::AudioProcessorListener
{
public:
    explicit ProgramNotices (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~ProgramNotices() override { processor.removeListener (this); }

    int count = 0;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Other change notices arrive here too, so the flag decides what counts.
        if (details.programChanged)
            ++count;
    }

    juce::AudioProcessor& processor;
};
} // namespace sollweir_test
