/*
 * Draws a rotary slider bound to one plug-in parameter, with its scale, arc, pointer and value
 * text. Dragging edits the slider's own value, which the attachment carries to the parameter,
 * while painting goes through shownValue(), so the pointer can stand somewhere other than the
 * value being edited. The owner's two callbacks are polled during each paint and trigger no
 * repaint themselves, so the owner has to repaint the knob when their results change.
 */
#include "pellonar/editor/Knob.h"

#include "pellonar/editor/DialGeometry.h"
#include "pellonar/processor/PluginProcessor.h"

namespace pln::ui
{
using namespace pln::theme;

Knob::Knob (const Riso& riso, juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::String& text,
            bool centred)
    : theme (riso), paramId (id), label (text), fromCentre (centred)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setMouseDragSensitivity (220);
    // An id the state does not know leaves the attachment empty: the knob still turns, but moves
    // no parameter.
    if (state.getParameter (paramId) != nullptr)
        attachment = std::make_unique<cskl::SliderAttachment> (state, paramId, *this);

    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setPopupDisplayEnabled (false, false, nullptr);

    // getDefaultValue() is normalised to 0..1 while the slider works in plain units, hence the
    // conversion.
    if (auto* parameter = state.getParameter (paramId))
        setDoubleClickReturnValue (true, (double) parameter->convertFrom0to1 (parameter->getDefaultValue()));
    setTitle (label);
}

Knob::~Knob()
{
    attachment.reset();
}

void Knob::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    repaint();
}

void Knob::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    repaint();
}

double Knob::shownValue() const
{
    if (heard)
    {
        // Called once and kept, so the value tested is the value returned. NaN and infinity both
        // fall through to the slider's own value.
        const auto h = heard();
        if (std::isfinite (h))
            return h;
    }
    return getValue();
}

void Knob::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto v = shownValue();
    // A heard value may lie outside the slider's range, so the pointer stops at the end of the
    // scale while the text below still prints the unclamped number.
    const auto p = (float) valueToProportionOfLength (juce::jlimit (getMinimum(), getMaximum(), v));
    const float weight = alive ? alive() : 1.0f;
    const bool active = weight > 0.02f;
    const auto inkColour = active ? desk::ink : desk::faint;

    g.setColour (inkColour);
    g.setFont (Riso::sized (theme.semi, 10.5f, 0.1f));
    drawSpaced (g, label.toUpperCase(), { 0.0f, 0.0f, width, 12.0f });

    const auto d = (float) diameter;
    const float r = d / 2.0f;
    const juce::Point<float> centre { width / 2.0f, 14.0f + r };

    g.setColour (active ? desk::ink2 : desk::faint);
    for (int i = 0; i <= 10; ++i)
    {
        const float angle = kScaleStart + (float) i * kScaleSweep / 10.0f;
        const bool major = i % 5 == 0;
        g.drawLine ({ onDial (centre, angle, r - 0.5f), onDial (centre, angle, r - (major ? 5.0f : 3.5f)) }, major ? 1.3f : 1.0f);
    }

    // jlimit lets NaN through, so NaN is turned into 0 first. The test for active already fails on
    // NaN, which gives the same faded look.
    const float level = std::isnan (weight) ? 0.0f : juce::jlimit (0.0f, 1.0f, weight);
    const auto body = juce::Colour (0xFF9BA297).interpolatedWith (juce::Colour (0xFF1C1F1D), level);

    const float alpha = juce::jlimit (0.0f, 1.0f, p) * kScaleSweep + kScaleStart;
    // A centred knob grows its arc from angle 0, twelve o'clock in JUCE, to either side. The min
    // and max below keep the arc's ends in order when the value lies left of it.
    const float sigma = fromCentre ? 0.0f : kScaleStart;
    if (std::abs (alpha - sigma) > 0.01f)
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, r - 5.5f, r - 5.5f, 0.0f, std::min (alpha, sigma), std::max (alpha, sigma), true);
        g.setColour (inkColour);
        g.strokePath (arc, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    const float rb = r - 9.0f;
    g.setColour (desk::ink.withAlpha ((juce::uint8) 0x33));
    g.fillEllipse (centre.x - rb, centre.y + 1.2f - rb, 2.0f * rb, 2.0f * rb);

    const bool lit = active && (isMouseOverOrDragging() || isMouseButtonDown());
    const auto fill = lit ? body.brighter (0.12f) : body;
    juce::Path nose;
    // The base sits just inside the body's edge and is covered by the ellipse filled afterwards,
    // so the two read as one shape. With diameter 56, r is 28, the body's radius 19 and the tip
    // reaches 23.
    nose.startNewSubPath (onDial (centre, alpha - 0.31f, rb - 0.5f));
    nose.lineTo (onDial (centre, alpha, rb + 4.0f));
    nose.lineTo (onDial (centre, alpha + 0.31f, rb - 0.5f));
    nose.closeSubPath();
    g.setColour (fill);
    g.fillPath (nose);
    g.strokePath (nose, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillEllipse (centre.x - rb, centre.y - rb, 2.0f * rb, 2.0f * rb);

    g.setColour (active ? juce::Colour (0xFFF4F2EA) : juce::Colour (0xFFE2E6DD));
    g.drawLine ({ onDial (centre, alpha, 0.3f * rb), onDial (centre, alpha, rb + 2.2f) }, 1.9f);

    g.setColour (inkColour);
    g.setFont (Riso::sized (theme.book, 12.5f, 0.0f));
    g.drawText (PellonarProcessor::describe (paramId, (float) v), juce::Rectangle<float> (0.0f, d + 15.0f, width, 16.0f),
                juce::Justification::centred, false);
}
} // namespace pln::ui
