#pragma once

// Helpers for the deck widget tests: a small processor with a parameter tree of its own, and the
// shared editor test helpers.
#include "support/ProcessorShell.h"
#include "support/UiTest.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace widgettest
{
// A processor that only holds a tree with parameters shaped like the tape plug-in's: "l_delay"
// (0..120 ms, default 18), "output" (-24..12 dB, default 0), "l_shape" and "r_shape" (choices
// of the shape names).
class ParameterHost final : public cskl::test::ProcessorShell
{
public:
    ParameterHost();

    juce::RangedAudioParameter& parameter (const juce::String& id);
    float realValue (const juce::String& id);

    juce::AudioProcessorValueTreeState state;

    const juce::String getName() const override { return "WidgetTest"; }
};

using uitest::countNear;
using uitest::hasDisplay;
using uitest::HostView;
using uitest::mouseAt;
using uitest::nearbyPixelNear;
using uitest::pixelNear;
using uitest::pumpMessages;
} // namespace widgettest
