#pragma once

#include "common/ShownControlAttachments.h"
#include "wendraxa/editor/Fonts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace wnd::ui
{
// The track a ValueSlider's user drags: a framework slider whose popup click asks for MIDI learn
// and then ignores the rest of that press.
class LearnSlider : public juce::Slider
{
public:
    ~LearnSlider() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    std::function<void()> onRightClick;
    bool rightClickActive = false; // the press in progress began as a popup click
    bool dragging = false;         // a press of the framework slider is in progress
};

// A labelled horizontal slider bound to one parameter: the caption, the parameter's own value
// text and a thin track with a round thumb. It is the look of its own inner slider.
class ValueSlider : public juce::Component, public juce::LookAndFeel_V4
{
public:
    ValueSlider(juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId,
                const juce::String& labelText, juce::Colour accent);
    ~ValueSlider() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    int getSliderThumbRadius(juce::Slider& slider) override;

    juce::SharedResourcePointer<theme::Fonts> fonts;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::String labelText;
    juce::Colour accent; // alpha 0: no accent, the filled track is drawn in the text colour
    bool inlineLayout = false;
    LearnSlider slider;
    std::unique_ptr<cskl::SliderAttachment> attachment;
};
} // namespace wnd::ui
