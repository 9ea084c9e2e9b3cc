/*
 * Ties a slider or a button to a parameter in both directions. A parameter change comes through
 * the attachment member's callback into setValue, which moves the control; a user's move comes
 * through the control's listener and goes back out through the same attachment. ignoreCallbacks,
 * raised while setValue runs, keeps the first path from setting off the second.
 */
#include "common/ShownControlAttachments.h"

namespace cskl
{
namespace
{
// The ID must belong to the tree: the result is a reference, so a caller has no null to test for.
juce::RangedAudioParameter& parameterOf (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* parameter = state.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

// The slider moves along the parameter's own range, skew and steps.
juce::NormalisableRange<double> sliderRangeOf (const juce::RangedAudioParameter& parameter)
{
    const auto range = parameter.getNormalisableRange();
    auto withEnds = [range] (double start, double end)
    {
        // The conversions receive the ends from the slider's range, so they are put into a copy of
        // the parameter's range, which keeps its own skew and steps.
        auto moved = range;
        moved.start = (float) start;
        moved.end = (float) end;
        return moved;
    };
    juce::NormalisableRange<double> sliderRange {
        (double) range.start, (double) range.end,
        [withEnds] (double start, double end, double normalised)
        { return (double) withEnds (start, end).convertFrom0to1 ((float) normalised); },
        [withEnds] (double start, double end, double plain)
        { return (double) withEnds (start, end).convertTo0to1 ((float) plain); },
        [withEnds] (double start, double end, double plain)
        { return (double) withEnds (start, end).snapToLegalValue ((float) plain); }
    };
    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    return sliderRange;
}
} // namespace

SliderAttachment::SliderAttachment (juce::RangedAudioParameter& parameter, juce::Slider& s, juce::UndoManager* undoManager)
    : slider (s), attachment (parameter, [this] (float f) { setValue (f); }, undoManager)
{
    // Both functions hold the parameter by reference and stay in the slider after this attachment
    // is gone, so the parameter must outlive the slider's use of them.
    slider.valueFromTextFunction = [&parameter] (const juce::String& text)
    { return (double) parameter.convertFrom0to1 (parameter.getValueForText (text)); };
    slider.textFromValueFunction = [&parameter] (double value)
    { return parameter.getText (parameter.convertTo0to1 ((float) value), 0); };
    slider.setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()));
    slider.setNormalisableRange (sliderRangeOf (parameter));

    // The range has to be in place first, because a slider constrains what it is given: within its
    // default 0 to 10, a value of 440 would become 10.
    attachment.sendInitialUpdate();
    slider.valueChanged();
    // Added last, so nothing the setup does to the slider is sent back as an edit.
    slider.addListener (this);
}

SliderAttachment::SliderAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::Slider& s)
    : SliderAttachment (parameterOf (state, parameterId), s, state.undoManager)
{
}

SliderAttachment::~SliderAttachment() { slider.removeListener (this); }

void SliderAttachment::setValue (float newValue)
{
    const juce::ScopedValueSetter<bool> quiet (ignoreCallbacks, true);
    // Synchronous, so sliderValueChanged runs while the flag is still up; a later notification
    // would find it down and write the value back.
    slider.setValue (newValue, juce::sendNotificationSync);
}

void SliderAttachment::sliderValueChanged (juce::Slider*)
{
    if (! ignoreCallbacks)
        attachment.setValueAsPartOfGesture ((float) slider.getValue());
}

ButtonAttachment::ButtonAttachment (juce::RangedAudioParameter& parameter, juce::Button& b, juce::UndoManager* undoManager)
    : button (b), attachment (parameter, [this] (float f) { setValue (f); }, undoManager)
{
    attachment.sendInitialUpdate();
    button.addListener (this);
}

ButtonAttachment::ButtonAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::Button& b)
    : ButtonAttachment (parameterOf (state, parameterId), b, state.undoManager)
{
}

ButtonAttachment::~ButtonAttachment() { button.removeListener (this); }

void ButtonAttachment::setValue (float newValue)
{
    const juce::ScopedValueSetter<bool> quiet (ignoreCallbacks, true);
    // Exactly 0.5 switches the button on, 0.49 switches it off.
    button.setToggleState (newValue >= 0.5f, juce::sendNotificationSync);
}

void ButtonAttachment::buttonClicked (juce::Button*)
{
    if (! ignoreCallbacks)
        attachment.setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f);
}
} // namespace cskl
