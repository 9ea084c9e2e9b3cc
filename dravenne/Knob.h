#pragma once

#include "common/ShownControlAttachments.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dvn
{
// A rotary slider that answers the mouse only within an annulus around its centre, so a mix ring
// and the knob inside it can be grabbed separately although their rectangles overlap.
class RingSlider final : public juce::Slider
{
public:
    bool hitTest (int x, int y) override;

    float innerRadius = 0.0f;
    float outerRadius = 1000000.0f;
};

// What a stage knob reads out under itself: the value, a word for what it does (with its leading
// space) and, for a ring below full, the mix.
struct KnobReadout
{
    juce::String value;
    juce::String word;
    juce::String mix;
};

// The readout of parameter paramId at value v; hasMix with mix m adds the mix text below 99.5 %.
KnobReadout knobReadout (const juce::String& paramId, float v, bool hasMix, float m);

// One stage of the chain: a caption, the knob bound to its parameter, optionally a mix ring around
// it, and a one-line readout in the stage's own words.
class Knob final : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, const juce::String& caption,
          juce::Colour accent, int size, const juce::String& mixParamId, bool reserveRing);
    ~Knob() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    RingSlider slider;
    std::unique_ptr<RingSlider> ring;

private:
    juce::String paramId;
    juce::String caption;
    int size = 0;
    int ringMargin = 0;
    std::unique_ptr<cskl::SliderAttachment> attachment;
    std::unique_ptr<cskl::SliderAttachment> ringAttachment;

    void setUp (RingSlider&, juce::Colour fill);
    void bindExtras (juce::AudioProcessorValueTreeState&, RingSlider&, const juce::String& id);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace dvn
