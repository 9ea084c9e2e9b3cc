#pragma once

#include "pellonar/processor/PluginProcessor.h"

#include <memory>

namespace plntest
{

// The processor is large (two racks and their delay lines), so tests keep it on the heap.
inline std::unique_ptr<PellonarProcessor> makeProcessor()
{
    return std::make_unique<PellonarProcessor>();
}

// Sets a parameter by its plain value, the way a host automates it.
inline void setPlain(PellonarProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.tree.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
}

inline float plainOf(PellonarProcessor& processor, const char* id)
{
    return processor.tree.getRawParameterValue(id)->load();
}

} // namespace plntest

namespace plntest
{

// Counts the program-changed notices the processor sends its host.
struct ProgramNotices final : juce::AudioProcessorListener
{
    explicit ProgramNotices(juce::AudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~ProgramNotices() override { processor.removeListener(this); }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++count;
    }
    juce::AudioProcessor& processor;
    int count = 0;
};

// Writes a user preset file the way the editor's save does (the folder is made first).
inline juce::File writeUserPreset(PellonarProcessor& processor, const juce::String& fileName, const juce::String& text)
{
    processor.presets.folder.createDirectory();
    const auto file = processor.presets.folder.getChildFile(fileName);
    file.replaceWithText(text);
    return file;
}

} // namespace plntest
