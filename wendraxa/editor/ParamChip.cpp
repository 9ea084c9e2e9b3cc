/*
 * Shows a parameter as a tinted chip and flips it on a press. The press does not touch the flag
 * that paint reads: it sends the opposite value through the attachment, whose callback sets the
 * flag and repaints. Popup clicks branch off to MIDI learn before that.
 */
#include "wendraxa/editor/ParamChip.h"

#include "wendraxa/editor/MidiLearnRequest.h"
#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/TipTag.h"

namespace wnd::ui
{
// The id must name an existing parameter, as the pointer is dereferenced at once. The attachment
// comes last among the members, so its callback finds the others built.
ParamChip::ParamChip(juce::AudioProcessorValueTreeState& parameters, const juce::String& id,
                     const juce::String& text, juce::Colour accent)
    : parameterId(id), chipText(text), colour(accent),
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
    attachment.sendInitialUpdate();
    tips::tag(*this, parameterId);
}

ParamChip::~ParamChip() = default;

void ParamChip::mouseDown(const juce::MouseEvent& event)
{
    if (isPopupClick(event))
    {
        requestMidiLearn(*this, parameterId, chipText);
        return;
    }
    // The target follows the thresholded flag: a value of 0.8 counts as on, so the press sends 0.
    attachment.setValueAsCompleteGesture(on ? 0.0f : 1.0f);
}

void ParamChip::paint(juce::Graphics& g)
{
    const auto& p = theme::palette(theme::lookOf(*this));
    const auto r = getLocalBounds().toFloat().reduced(0.5f);
    if (on)
    {
        // 0x29 is 41 of 255, a tint of about 16 % under the full-strength outline.
        g.setColour(colour.withAlpha(static_cast<juce::uint8>(0x29)));
        g.fillRoundedRectangle(r, 4.0f);
    }
    g.setColour(on ? colour : p.line);
    g.drawRoundedRectangle(r, 4.0f, 1.0f);
    g.setColour(on ? p.text : p.textDim);
    g.setFont(fonts->label);
    g.drawText(chipText, getLocalBounds(), juce::Justification::centred, false);
}
} // namespace wnd::ui
