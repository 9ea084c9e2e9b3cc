/*
 * Ties a text button to a parameter through an attachment: presses send values out, and the
 * callback brings the value back into the flag that paint reads. A latching press is one complete
 * gesture, while a momentary press opens a gesture that the release, or the destructor if the
 * release has not come, must close. Popup clicks ask for MIDI learn instead and leave the
 * parameter alone.
 */
#include "wendraxa/editor/ParamButton.h"

#include "wendraxa/editor/MidiLearnRequest.h"
#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/TipTag.h"

namespace wnd::ui
{
// The id must exist in the parameter tree, because the result of getParameter is dereferenced
// unchecked. The attachment is declared last, so the members its callback writes are built before
// it and outlive it.
ParamButton::ParamButton(juce::AudioProcessorValueTreeState& parameters, const juce::String& id,
                         const juce::String& text, bool isMomentary)
    : parameterId(id), buttonText(text), momentary(isMomentary),
      attachment(*parameters.getParameter(id),
                 [this](float value)
                 {
                     on = value > 0.5f;
                     repaint();
                 },
                 nullptr)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // The flag starts false whatever the parameter holds, so the starting value is asked for here.
    attachment.sendInitialUpdate();
    tips::tag(*this, parameterId);
}

ParamButton::~ParamButton()
{
    // Closed while held: a momentary parameter must not stay at 1, and the gesture must end.
    if (pressed && momentary)
    {
        attachment.setValueAsPartOfGesture(0.0f);
        attachment.endGesture();
    }
}

void ParamButton::mouseDown(const juce::MouseEvent& event)
{
    // Returns before `pressed` is set, so the release of a popup click does nothing in mouseUp.
    if (isPopupClick(event))
    {
        requestMidiLearn(*this, parameterId, buttonText);
        return;
    }
    pressed = true;
    if (!momentary)
    {
        attachment.setValueAsCompleteGesture(on ? 0.0f : 1.0f);
        return;
    }
    // This gesture stays open until mouseUp or the destructor ends it.
    attachment.beginGesture();
    attachment.setValueAsPartOfGesture(1.0f);
}

void ParamButton::mouseUp(const juce::MouseEvent&)
{
    if (!pressed)
        return;
    pressed = false;
    if (!momentary)
        return;
    attachment.setValueAsPartOfGesture(0.0f);
    attachment.endGesture();
}

void ParamButton::paint(juce::Graphics& g)
{
    const auto& p = theme::palette(theme::lookOf(*this));
    // Half the 1.3 stroke, which keeps the outline inside the bounds.
    const auto r = getLocalBounds().toFloat().reduced(0.65f);
    if (on)
    {
        g.setColour(p.text);
        g.fillRoundedRectangle(r, 5.0f);
        g.setColour(p.panel);
    }
    else
    {
        g.setColour(p.line);
        g.drawRoundedRectangle(r, 5.0f, 1.3f);
        g.setColour(p.text);
    }
    g.setFont(fonts->label);
    g.drawText(buttonText, getLocalBounds(), juce::Justification::centred, false);
}
} // namespace wnd::ui
