/*
 * Ties a labelled slider to one parameter and draws it. LearnSlider sorts each press: a popup
 * click goes to onRightClick, any other press to juce::Slider. ValueSlider turns the popup click
 * into a MIDI learn request and repaints on each value change, because its own paint() draws the
 * value text. An id for which the tree returns no parameter leaves the slider without attachment,
 * learn request or value text.
 */
#include "wendraxa/editor/ValueSlider.h"

#include "wendraxa/editor/MidiLearnRequest.h"
#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/TipTag.h"

namespace wnd::ui
{
LearnSlider::~LearnSlider() = default;

void LearnSlider::mouseDown(const juce::MouseEvent& event)
{
    if (isPopupClick(event))
    {
        rightClickActive = true;
        if (onRightClick)
            onRightClick();
        return;
    }
    rightClickActive = false;
    // Stays false for a disabled slider, so the destructor does not end a gesture for a press that
    // started no drag.
    dragging = isEnabled();
    juce::Slider::mouseDown(event);
}

void LearnSlider::mouseDrag(const juce::MouseEvent& event)
{
    if (rightClickActive || !isEnabled())
        return;
    juce::Slider::mouseDrag(event);
}

void LearnSlider::mouseUp(const juce::MouseEvent& event)
{
    // The framework slider never saw this press, so it must not see the release either. The flag
    // stays set until the next mouseDown decides anew.
    if (rightClickActive)
        return;
    dragging = false;
    juce::Slider::mouseUp(event);
}

ValueSlider::ValueSlider(juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId,
                         const juce::String& caption, juce::Colour accentColour)
    : parameter(parameters.getParameter(parameterId)), labelText(caption), accent(accentColour)
{
    if (parameter != nullptr)
        attachment = std::make_unique<cskl::SliderAttachment>(*parameter, slider, parameters.undoManager);

    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    slider.setWantsKeyboardFocus(false);
    slider.setMouseClickGrabsKeyboardFocus(false);
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // The default is stored as 0 to 1 but the slider works in the parameter's own units: on a
    // linear 0 to 100 range, 0.5 becomes 50.
    if (parameter != nullptr)
        slider.setDoubleClickReturnValue(true, parameter->convertFrom0to1(parameter->getDefaultValue()));
    slider.setLookAndFeel(this);
    slider.onValueChange = [this] { repaint(); };
    slider.onRightClick = [this]
    {
        if (parameter != nullptr)
            requestMidiLearn(*this, parameter->getParameterID(), labelText);
    };
    addAndMakeVisible(slider);
    tips::tag(*this, parameterId);
}

ValueSlider::~ValueSlider()
{
    // The slider must stop using this object as its look before the object is taken apart.
    slider.setLookAndFeel(nullptr);
    // A window closed in the middle of a drag still closes the gesture the drag opened.
    if (slider.dragging && parameter != nullptr)
        parameter->endChangeGesture();
    // Released after the gesture is closed and while the slider it was built on still exists.
    attachment.reset();
}

void ValueSlider::resized()
{
    // Inline, caption and value share the 65 pixels left of the track, which takes the remaining
    // width. A height of 30 puts the 22-pixel slider at y 4.
    if (inlineLayout)
        slider.setBounds(65, (getHeight() - 22) / 2, getWidth() - 65, 22);
    else
        slider.setBounds(0, 24, 142, 22);
}

void ValueSlider::paint(juce::Graphics& g)
{
    const auto& p = theme::palette(theme::lookOf(*this));
    const auto valueText = parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
    const int captionX = inlineLayout ? 0 : 7;
    const int valueX = inlineLayout ? 36 : 7;
    const int captionBaseline = inlineLayout ? getHeight() / 2 + 4 : 9;
    const int valueBaseline = inlineLayout ? captionBaseline : 26;

    g.setColour(p.textDim);
    g.setFont(fonts->caption);
    g.drawSingleLineText(labelText, captionX, captionBaseline);
    g.setColour(p.text);
    g.setFont(fonts->value);
    g.drawSingleLineText(valueText, valueX, valueBaseline);
}

void ValueSlider::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float,
                                   float, juce::Slider::SliderStyle, juce::Slider& track)
{
    const auto& p = theme::palette(theme::lookOf(track));
    const float cy = static_cast<float>(y) + static_cast<float>(height) * 0.5f;
    const float left = static_cast<float>(x);

    g.setColour(p.track);
    g.fillRoundedRectangle(left, cy - 1.5f, static_cast<float>(width), 3.0f, 1.5f);

    g.setColour(accent.getAlpha() == 0 ? p.text : accent);
    // Filled from the left end to the thumb's centre; the lower limit of 0 prevents a negative
    // width when sliderPos lies left of the track.
    g.fillRoundedRectangle(std::min(left, sliderPos), cy - 1.5f, std::max(0.0f, sliderPos - left), 3.0f, 1.5f);

    const juce::Rectangle<float> thumb(sliderPos - 6.5f, cy - 6.5f, 13.0f, 13.0f);
    g.setColour(p.card);
    g.fillEllipse(thumb);
    g.setColour(p.text);
    g.drawEllipse(thumb, 1.4f);
}

int ValueSlider::getSliderThumbRadius(juce::Slider&)
{
    // The drawn thumb's radius of 6.5 rounded up to whole pixels; change it together with
    // drawLinearSlider().
    return 7;
}
} // namespace wnd::ui
