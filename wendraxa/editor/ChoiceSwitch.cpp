/*
 * Shows a parameter's choices as equal segments and turns a press into a parameter change. A press
 * does not touch index itself: it sets the parameter, and the attachment's callback stores the new
 * index and repaints. A popup click asks for the MIDI-learn menu instead.
 */
#include "wendraxa/editor/ChoiceSwitch.h"

#include "wendraxa/editor/MidiLearnRequest.h"
#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/TipTag.h"

#include <cmath>

namespace wnd::ui
{
// id must name an existing parameter, because the result of getParameter is dereferenced at once.
ChoiceSwitch::ChoiceSwitch(juce::AudioProcessorValueTreeState& parameters, const juce::String& id,
                           const juce::String& caption, const juce::StringArray& texts)
    : parameterId(id), labelText(caption), choices(texts),
      attachment(*parameters.getParameter(id),
                 [this](float value)
                 {
                     // With no choices this gives 0 instead of -1, which keeps the limits below in
                     // order. The value is rounded, not truncated, so 0.9999 still selects segment
                     // 1.
                     const int last = std::max(0, choices.size() - 1);
                     index = juce::jlimit(0, last, static_cast<int>(std::lround(value)));
                     repaint();
                 },
                 nullptr)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // Brings index up to the current value. The callback uses choices and index, which are ready
    // because attachment is declared after them.
    attachment.sendInitialUpdate();
    tips::tag(*this, parameterId);
}

ChoiceSwitch::ChoiceSwitch(juce::AudioProcessorValueTreeState& parameters, const juce::String& id,
                           const juce::String& caption, const juce::String& offText, const juce::String& onText)
    : ChoiceSwitch(parameters, id, caption, juce::StringArray{offText, onText})
{
}

ChoiceSwitch::~ChoiceSwitch() = default;

int ChoiceSwitch::choiceAt(int x) const
{
    // Three choices over a width of 90 split at 30 and 60: x = 59 gives 177 / 90 = 1 and x = 60
    // gives 2. A width below 2 counts as 1 to avoid dividing by zero, and a position outside the
    // component goes to the nearest end. Only x counts, so a press on the caption picks a segment
    // too.
    const int n = choices.size();
    const int w = getWidth() < 2 ? 1 : getWidth();
    return juce::jlimit(0, std::max(0, n - 1), (n * x) / w);
}

juce::String ChoiceSwitch::learnName() const
{
    return labelText.isNotEmpty() ? labelText : choices.joinIntoString(" / ");
}

void ChoiceSwitch::mouseDown(const juce::MouseEvent& event)
{
    // Tested first, so that opening the menu leaves the value alone.
    if (isPopupClick(event))
    {
        requestMidiLearn(*this, parameterId, learnName());
        return;
    }
    attachment.setValueAsCompleteGesture(static_cast<float>(choiceAt(event.getPosition().x)));
}

void ChoiceSwitch::paint(juce::Graphics& g)
{
    const auto& p = theme::palette(theme::lookOf(*this));
    juce::Rectangle<float> box;
    if (labelText.isNotEmpty())
    {
        g.setColour(p.textDim);
        g.setFont(fonts->caption);
        g.drawSingleLineText(labelText, 0, 9);
        // The inset of 0.65 is half the 1.3 outline, which keeps the stroke inside the component.
        box = {0.65f, 17.65f, std::max(0.0f, static_cast<float>(getWidth()) - 1.3f), 24.7f};
    }
    else
    {
        box = getLocalBounds().toFloat().reduced(0.65f);
    }

    const int n = choices.size();
    g.setFont(fonts->label);
    for (int i = 0; i < n; ++i)
    {
        // Divided inside the loop, so an empty list of choices never divides by zero.
        const float w = box.getWidth() / static_cast<float>(n);
        const juce::Rectangle<float> segment(box.getX() + static_cast<float>(i) * w, box.getY(), w, box.getHeight());
        if (i == index)
        {
            g.setColour(p.text);
            g.fillRoundedRectangle(segment, 5.0f);
            g.setColour(p.panel);
        }
        else
        {
            g.setColour(p.text);
        }
        g.drawText(choices[i], segment, juce::Justification::centred, false);
    }
    // Drawn last, so that the outline lies over the filled segment's edge.
    g.setColour(p.line);
    g.drawRoundedRectangle(box, 5.0f, 1.3f);
}
} // namespace wnd::ui
