#pragma once

// Helpers for the deck widget tests: a small processor with a parameter tree of its own, a
// recorder of parameter gestures and changes, mouse events that work without a display, pixel
// checks on snapshots and a message pump for asynchronous callbacks.
#include "support/ProcessorShell.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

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

// Records what a host would see of one parameter: gestures and value changes, and whether every
// change came inside an open gesture.
class HostView final : public juce::AudioProcessorParameter::Listener
{
public:
    explicit HostView (juce::AudioProcessorParameter& parameter);
    ~HostView() override;

    void parameterValueChanged (int, float newValue) override;
    void parameterGestureChanged (int, bool starting) override;

    int begins = 0;
    int ends = 0;
    int changesOutsideGesture = 0;
    std::vector<float> values;

private:
    juce::AudioProcessorParameter& parameter;
    bool open = false;
};

// A mouse event on the component at the given local position, from the main mouse source.
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                          juce::ModifierKeys modifiers = {}, int clicks = 1,
                          juce::Point<float> downPosition = { -1.0f, -1.0f });

// The pixel at (x, y) is within the tolerance (per channel) of the colour.
bool pixelNear (const juce::Image& image, int x, int y, juce::Colour colour, int tolerance = 12);
// Some pixel within one pixel of (x, y) is within the tolerance of the colour: for thin,
// anti-aliased strokes.
bool nearbyPixelNear (const juce::Image& image, juce::Point<int> point, juce::Colour colour, int tolerance = 12);
// How many pixels inside the area are within the tolerance of the colour.
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 12);

// Runs pending messages (asynchronous updates, callAsync, modal callbacks) until none is left.
void pumpMessages();

// True when there is a display to put desktop windows and pop-up menus on.
bool hasDisplay();
} // namespace widgettest
