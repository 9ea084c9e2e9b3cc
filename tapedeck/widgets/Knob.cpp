/*
 * Wraps a rotary slider under a painted caption and ties it to one parameter by ID. The slider is
 * fully set up before the attachment is made, and paint and resized share captionHeight so that
 * text and slider do not overlap.
 */
#include "tapedeck/widgets/Knob.h"

#include "tapedeck/widgets/Fonts.h"
#include "tapedeck/widgets/Palette.h"

namespace
{
constexpr int captionHeight = 16;
}

Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& caption_,
            juce::Colour accent)
    : caption (caption_)
{
    constexpr float pi = juce::MathConstants<float>::pi;

    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 72, 18);
    slider.setColour (juce::Slider::rotarySliderFillColourId, accent);
    // From 216 to 504 degrees clockwise from twelve o'clock: a 288-degree scale open at the bottom.
    slider.setRotaryParameters (1.2f * pi, 2.8f * pi, true);
    // A drag of 220 pixels covers the whole range, so 55 pixels turn the knob by a quarter of it.
    slider.setMouseDragSensitivity (220);
    addAndMakeVisible (slider);

    if (state.getParameter (parameterID) != nullptr)
        attachment = std::make_unique<cskl::SliderAttachment> (state, parameterID, slider);
}

void Knob::paint (juce::Graphics& g)
{
    g.setColour (palette::ink);
    g.setFont (uiFont (11.0f, true));
    g.drawText (caption.toUpperCase(), juce::Rectangle<int> (0, 0, getWidth(), juce::jmin (getHeight(), captionHeight)),
                juce::Justification::centred, true);
}

void Knob::resized()
{
    // A knob 110 high gives its slider 94 pixels from y = 16; without a caption the slider gets
    // the full height.
    const int top = caption.isNotEmpty() ? captionHeight : 0;
    slider.setBounds (0, top, getWidth(), juce::jmax (getHeight() - top, 0));
}
