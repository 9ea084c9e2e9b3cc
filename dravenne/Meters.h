#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dvn
{
// A needle meter of the output level in VU decibels (0 is the 0 mark); linear in amplitude from
// -20 dB at the left end to +3 dB at the right, levels over +4 dB pinned there.
class VuMeter final : public juce::Component
{
public:
    VuMeter();
    void paint (juce::Graphics&) override;

    // The needle angle of a level, in radians, 0 straight up and clockwise positive.
    static float angleOf (float decibels);

    float value = -30.0f;
};

// A bar of the compressor's gain reduction, 0 to 20 dB, growing leftwards from the right end.
class GrMeter final : public juce::Component
{
public:
    GrMeter();
    void paint (juce::Graphics&) override;

    // The bar's width on a track of the given length; 0 when no bar is drawn.
    static float barWidth (float reduction, float trackLength);

    float value = 0.0f;
};

// The square buttons of the preset bar and the help button.
class IconButton final : public juce::Button
{
public:
    enum Kind
    {
        previous = 0,
        next = 1,
        save = 2,
        help = 3
    };

    IconButton (const juce::String& name, int kind);
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    int kind = previous;
};

// The wide button that shows the current preset with its category and modified mark.
class PresetNameButton final : public juce::Button
{
public:
    PresetNameButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    juce::String category;
    juce::String name;
    bool modified = false;
};
} // namespace dvn
