#pragma once

#include "wendraxa/engine/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace wnd::test
{

// The smallest processor that can own a parameter tree, so the layout is tested as a host sees it.
struct LayoutHost final : juce::AudioProcessor
{
    LayoutHost() : tree(*this, nullptr, "WendraxaParams", wnd::createParameterLayout()) {}

    const juce::String getName() const override { return "layout host"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    juce::RangedAudioParameter& parameter(const char* id)
    {
        auto* p = tree.getParameter(id);
        jassert(p != nullptr);
        return *p;
    }

    void setPlain(const char* id, float plain)
    {
        auto& p = parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(plain));
    }

    juce::AudioProcessorValueTreeState tree;
};

} // namespace wnd::test
