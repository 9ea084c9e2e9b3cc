/*
 * Shows an on/off parameter as a padlock and flips it on a click. The parameter is the sole state:
 * clicking and painting both read it through cskl::shownValue, and the button keeps no copy.
 * Changes from elsewhere arrive through the listener and reach the message thread as an async
 * update that repaints.
 */
#include "pellonar/editor/Lock.h"

#include "common/ShownParameterValue.h"
namespace pln::ui
{
using namespace pln::theme;

Lock::Lock (juce::RangedAudioParameter& mixMorph) : juce::Button ("Mix lock"), parameter (&mixMorph)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Mix morphs");
    parameter->addListener (this);
}

Lock::~Lock()
{
    // Listening ends first; in the other order a late change could queue a new update after the
    // cancel.
    parameter->removeListener (this);
    cancelPendingUpdate();
}

void Lock::clicked()
{
    // The gesture brackets the write so that the host sees one complete edit.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (cskl::shownValue (*parameter) > 0.5f ? 0.0f : 1.0f);
    parameter->endChangeGesture();
    repaint();
}

void Lock::parameterValueChanged (int, float)
{
    // Hosts may change a parameter from the audio thread, where repainting is not allowed. Several
    // changes before the update runs merge into one repaint.
    triggerAsyncUpdate();
}

void Lock::parameterGestureChanged (int, bool) {}

void Lock::handleAsyncUpdate()
{
    repaint();
}

void Lock::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const bool open = cskl::shownValue (*parameter) > 0.5f;
    const auto c = highlighted ? desk::ink : desk::ink.withAlpha ((juce::uint8) 0xd1);
    const float cx = (float) getWidth() / 2.0f;
    const float cy = (float) getHeight() - 7.5f;
    const juce::Point<float> b { cx - 5.0f, cy - 1.5f };

    const float lift = open ? 2.4f : 0.0f;
    // Foot of the arch. Closed, both legs end half a pixel inside the body; open, the arch sits
    // 2.4 higher and the right leg stops 1.3 above the body, so it hangs free.
    const float y1 = b.y - 0.5f - lift;
    juce::Path shackle;
    shackle.startNewSubPath (cx - 2.9f, open ? b.y - 0.2f : b.y + 0.5f);
    shackle.lineTo (cx - 2.9f, y1);
    // Traces a half circle of radius 2.9 from left to right. The last step may stop short of the
    // right end, which the line after the loop reaches exactly.
    for (float theta = -juce::MathConstants<float>::halfPi; theta < juce::MathConstants<float>::halfPi; theta += 0.05f)
        shackle.lineTo (cx + 2.9f * std::sin (theta), y1 - 2.9f * std::cos (theta));
    shackle.lineTo (cx + 2.9f, y1);
    shackle.lineTo (cx + 2.9f, open ? y1 + 1.6f : b.y + 0.5f);
    g.setColour (c);
    g.strokePath (shackle, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const juce::Rectangle<float> body { b.x, b.y, 10.0f, 7.5f };
    if (open)
    {
        g.setColour (desk::cap);
        g.fillRoundedRectangle (body, 1.8f);
        g.setColour (c);
        g.drawRoundedRectangle ({ b.x + 0.6f, b.y + 0.6f, 8.8f, 6.3f }, 1.6f, 1.2f);
    }
    else
    {
        g.setColour (c);
        g.fillRoundedRectangle (body, 1.8f);
        g.setColour (desk::cap);
        g.fillEllipse (cx - 1.0f, b.y + 2.75f, 2.0f, 2.0f);
    }
}
} // namespace pln::ui
