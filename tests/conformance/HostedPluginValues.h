#pragma once

#include "conformance/ProcessorHelpers.h"

#include <memory>

namespace cskl::conformance
{
// The plug-in's own state inside what JUCE's host saves: the VST3 component's data (which the
// wrapper ends with data of its own, after the plug-in's length-prefixed blob), or the LV2 state
// string, both in JUCE's base64 form.
juce::MemoryBlock pluginsOwnState (Host host, const juce::MemoryBlock& saved);

// The same product built into this executable, choosing programs on this, the message thread:
// what a hosted instance is compared with.
class BuiltInProduct
{
public:
    explicit BuiltInProduct (const Product&);

    juce::AudioProcessor* operator->() const { return processor.get(); }
    const std::vector<juce::AudioProcessorParameter*>& parameters() const { return own; }

    // What program `index` sets (programValues).
    ProgramValues program (int index) const;

private:
    const Product& product;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::vector<juce::AudioProcessorParameter*> own;
};

// What the plug-in holds (not what the host shows): its saved state, read back by an instance of
// the product in this process. A model's mirrors follow the model from that instance's timer.
class PluginsOwnValues
{
public:
    PluginsOwnValues (const Product&, Host);

    bool ready() const { return reference != nullptr; }

    // From what the host saved.
    ProgramValues of (const juce::MemoryBlock& saved);

private:
    const Product& product;
    const Host host;
    std::unique_ptr<juce::AudioProcessor> reference;
    std::vector<juce::AudioProcessorParameter*> parameters;
};

// Success when the two hold the same values, leaving out what either ignores; else which differ.
::testing::AssertionResult same (const ProgramValues& actual, const ProgramValues& expected);
} // namespace cskl::conformance
