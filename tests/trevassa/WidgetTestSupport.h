#pragma once

// Helpers for the deck widget tests: a small processor with a parameter tree of its own, and the
// shared editor test helpers.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/UiTest.h"

#include <vector>

namespace widgettest
{
// A processor that only holds a tree with parameters shaped like the tape plug-in's: "l_delay"
// (0..120 ms, default 18), "output" (-24..12 dB, default 0), "l_shape" and "r_shape" (choices
// of the shape names).
class ParameterHost final : public juce::AudioProcessor
{
public:
    ParameterHost();

    juce::RangedAudioParameter& parameter (const juce::String& id);
    float realValue (const juce::String& id);

    juce::AudioProcessorValueTreeState state;

    const juce::String getName() const override { return "WidgetTest"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

using uitest::countNear;
using uitest::hasDisplay;
using uitest::HostView;
using uitest::mouseAt;
using uitest::nearbyPixelNear;
using uitest::pixelNear;
using uitest::pumpMessages;
} // namespace widgettest
