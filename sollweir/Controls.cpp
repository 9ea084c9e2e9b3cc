/*
 * Draws and runs a parameter dial, a round help button and a preset strip. The dial's paint turns
 * mouse state into an activity level and hands it to paintDial, which layers halo, ticks, arcs,
 * cap, pointer and texts in that order. The strip sorts a mouse position into previous, name or
 * next, and on release steps the presets or calls onMenu. Changes in its value tree reach the
 * strip as an asynchronous repaint, and the name is read afresh while painting. The theme, presets
 * and tree are held by reference and must outlive the controls.
 */
#include "sollweir/Controls.h"

#include "sollweir/PluginProcessor.h"

#include <cmath>

namespace slw::ui
{
namespace
{
constexpr float startAngle = -2.3561945f; // -135 degrees from twelve o'clock
constexpr float sweep = 4.712389f;        // 270 degrees
// The dial centre, in pixels from the top. Fixed numbers in paintDial depend on it, such as the
// cap's top edge at 18 (42 - 24) and the track ends at 64.62742, so they must move together.
constexpr float dialY = 42.0f;

juce::Point<float> onDial (float cx, float radius, float angle)
{
    // Angles run clockwise from twelve o'clock. The cosine is subtracted because y grows
    // downwards, so angle 0 lands at the top.
    return { cx + radius * std::sin (angle), dialY - radius * std::cos (angle) };
}

juce::Colour darkened (juce::Colour c)
{
    // Each of red, green and blue divided by 1.3, truncated; alpha kept.
    const auto scale = [] (juce::uint8 v) { return (juce::uint8) ((float) v * (1.0f / 1.3f)); };
    return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
}
} // namespace

Knob::Knob (const theme::Riso& t, juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::String& n, juce::Colour c)
    : theme (t), paramID (id), name (n), colour (c)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // From 1.25 pi to 2.75 pi is 270 degrees, the same range that startAngle and sweep draw, so
    // the slider's angles and the painted pointer agree.
    setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    // Dragging 220 pixels covers the full range.
    setMouseDragSensitivity (220);

    // An unknown id gives null; the knob then still draws, but has no attachment and no
    // double-click default.
    auto* parameter = state.getParameter (paramID);
    if (parameter != nullptr)
        attachment = std::make_unique<cskl::SliderAttachment> (state, paramID, *this);

    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setPopupDisplayEnabled (false, false, nullptr);

    // The parameter keeps its default as 0 to 1, while the slider works in real units, hence the
    // conversion.
    if (parameter != nullptr)
        setDoubleClickReturnValue (true, (double) parameter->convertFrom0to1 (parameter->getDefaultValue()));
    setTitle (name);
}

Knob::~Knob()
{
    // The attachment refers to this slider, so it goes while the slider is still whole.
    attachment.reset();
}

void Knob::mouseEnter (const juce::MouseEvent& event)
{
    juce::Slider::mouseEnter (event);
    repaint();
}

void Knob::mouseExit (const juce::MouseEvent& event)
{
    juce::Slider::mouseExit (event);
    repaint();
}

void Knob::paint (juce::Graphics& g)
{
    paintDial (g, isMouseButtonDown() ? 1.0f : (isMouseOver() ? 0.45f : 0.0f));
}

void Knob::paintDial (juce::Graphics& g, float act)
{
    const float width = (float) getWidth();
    const float cx = width / 2.0f;
    const float p = (float) valueToProportionOfLength (getValue());
    // A proportion of 0.5 gives angle 0, so the pointer stands at twelve o'clock.
    const float valueAngle = sweep * p + startAngle;
    const bool held = act >= 1.0f;

    // Halftone halo: stronger and wider with the value and the hand on it.
    {
        // The radius runs from 38 at rest with the lowest value to 49 when held at the highest.
        const float radius = 38.0f + 5.0f * p + 6.0f * act;
        const float strength = 0.07f + 0.09f * p + 0.42f * act;
        const float cosine = 0.96638995f, sine = 0.25708055f;
        // The dot grid is rotated, so it must reach the corners of the halo's square. This counts
        // the 3.6 pixel steps in half the diagonal plus one spare: a radius of 38 gives 15.93,
        // rounded up to 16.
        const int n = (int) std::ceil ((0.5f * std::hypot (2.0f * radius, 2.0f * radius) + 3.6f) / 3.6f);
        g.setColour (colour.withAlpha ((juce::uint8) 0xBF));
        for (int i = -n; i <= n; ++i)
        {
            for (int j = -n; j <= n; ++j)
            {
                const float x = cx + 3.6f * (float) j * cosine - 3.6f * (float) i * sine;
                const float y = dialY + 3.6f * (float) j * sine + 3.6f * (float) i * cosine;
                if (x < cx - radius || x >= cx + radius || y < dialY - radius || y >= dialY + radius)
                    continue;
                const float d = std::hypot (x - cx, y - dialY);
                // Dots start just inside the cap's edge at 24 and fade in a straight line to
                // nothing at the halo's radius. The cap painted later hides the inner rim.
                const float density = (d < 23.0f || d > radius) ? 0.0f : strength * (1.0f - (d - 24.0f) / (radius - 24.0f));
                if (density <= 0.02f)
                    continue;
                // The root makes a dot's area, not its width, follow the density: 0.25 gives a
                // radius of about 1.01 pixels.
                const float s = 1.8f * 1.12f * std::sqrt (std::min (density, 1.0f));
                g.fillEllipse (x - s, y - s, 2.0f * s, 2.0f * s);
            }
        }
    }

    // Scale ticks, longer at the ends and the middle.
    g.setColour (theme.inkSoft.withAlpha ((juce::uint8) 0xCC));
    for (int t = 0; t <= 10; ++t)
    {
        const float angle = (float) t * sweep / 10.0f + startAngle;
        const bool major = t == 0 || t == 5 || t == 10;
        g.drawLine (juce::Line<float> (onDial (cx, 36.0f, angle), onDial (cx, major ? 40.5f : 38.5f, angle)), major ? 1.3f : 0.9f);
    }

    const juce::PathStrokeType arcStroke (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    juce::Path track;
    // Both ends are exact points at 45 degrees below the centre (32 * sin 45 = 22.627). The loop
    // between them draws short chords of 0.05 radians.
    track.startNewSubPath (cx - 22.627417f, 64.62742f);
    for (float a = -2.3061945f; a < 2.3561945f; a += 0.05f)
        track.lineTo (onDial (cx, 32.0f, a));
    track.lineTo (cx + 22.627417f, 64.62742f);
    g.setColour (theme.track);
    g.strokePath (track, arcStroke);

    if (p > 0.002f)
    {
        juce::Path arc;
        // addCentredArc also measures clockwise from twelve, so the angles go in unchanged. The
        // shift sets the coloured arc slightly off its track.
        arc.addCentredArc (cx + 0.6f * theme.misregister.x, dialY + 0.6f * theme.misregister.y, 32.0f, 32.0f, 0.0f,
                           startAngle, valueAngle, true);
        g.setColour (colour.withAlpha ((juce::uint8) 0xEB));
        g.strokePath (arc, arcStroke);
    }

    g.setColour (theme.cap);
    g.fillEllipse (cx - 24.0f, 18.0f, 48.0f, 48.0f);
    g.setColour (theme.ink.withAlpha ((juce::uint8) (held ? 0xFF : 0xE0)));
    g.drawEllipse (cx - 23.2f, 18.8f, 46.4f, 46.4f, 1.6f);

    g.setColour (held ? darkened (colour) : theme.ink);
    g.drawLine (juce::Line<float> (onDial (cx, 7.2f, valueAngle), onDial (cx, 22.08f, valueAngle)), 2.6f);

    g.setColour (held ? theme.ink : theme.inkSoft);
    g.setFont (theme.labelFont);
    // The label takes rows 85 to 98 and the value rows 100 to 116, so the knob needs a height of
    // at least 116 pixels to show both.
    g.drawFittedText (name.toUpperCase(), juce::Rectangle<int> (0, 85, getWidth(), 13), juce::Justification::centred, 1, 1.0f);

    g.setColour (theme.ink);
    g.setFont (theme.valueFont);
    g.drawFittedText (SollweirProcessor::describe (paramID, (float) getValue()), juce::Rectangle<int> (0, 100, getWidth(), 16),
                      juce::Justification::centred, 1, 1.0f);
}

Help::Help (const theme::Riso& t) : juce::Button ("Manual"), theme (t)
{
    setTooltip ("Open the manual");
    setTitle ("Manual");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void Help::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The limits at zero keep a very small button from producing a negative size.
    const juce::Rectangle<float> r (2.0f, 2.0f, std::max ((float) getWidth() - 4.0f, 0.0f), std::max ((float) getHeight() - 4.0f, 0.0f));
    auto outline = theme.inkSoft;
    if (highlighted || down)
    {
        g.setColour (theme.pink.withAlpha ((juce::uint8) (down ? 0x73 : 0x47)));
        g.fillEllipse (r + theme.misregister);
        outline = theme.ink;
    }
    g.setColour (outline);
    g.drawEllipse (r, 1.3f);
    g.setFont (theme.glyphFont);
    g.drawText ("?", juce::Rectangle<float> (1.5f, 2.5f, (float) getWidth() - 4.0f, (float) getHeight() - 4.0f),
                juce::Justification::centred, false);
}

PresetStrip::PresetStrip (const theme::Riso& t, Presets& p, juce::ValueTree& v) : theme (t), presets (p), tree (v)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Preset");
    // The listener sits on this very ValueTree object, which is why a reference is kept:
    // valueTreeRedirected reports when the object is pointed at other data, and the destructor
    // must remove the listener from the same object.
    tree.addListener (this);
}

PresetStrip::~PresetStrip()
{
    // The listener goes first, so no further tree change can queue an update after the pending one
    // is cancelled.
    tree.removeListener (this);
    cancelPendingUpdate();
}

void PresetStrip::mouseMove (const juce::MouseEvent& event)
{
    const int x = event.getPosition().x;
    // With a width of 200 and a height of 24 the end zones are 30 wide: x below 30 is previous,
    // above 170 is next, and 170 itself still belongs to the name.
    const int zone = x < endZoneWidth() ? 0 : (x > getWidth() - endZoneWidth() ? 2 : 1);
    if (zone != hoverZone)
    {
        hoverZone = zone;
        repaint();
    }
}

void PresetStrip::mouseExit (const juce::MouseEvent&)
{
    hoverZone = -1;
    repaint();
}

void PresetStrip::mouseUp (const juce::MouseEvent& event)
{
    // The release position alone decides; a release outside the strip does nothing.
    const auto at = event.getPosition();
    if (at.x < 0 || at.x >= getWidth() || at.y < 0 || at.y >= getHeight())
        return;
    // The borders are those of mouseMove, so the highlighted zone is the one that acts. onMenu is
    // tested because calling an empty std::function throws.
    if (at.x < endZoneWidth())
        presets.step (-1);
    else if (at.x > getWidth() - endZoneWidth())
        presets.step (+1);
    else if (onMenu)
        onMenu();
}

void PresetStrip::paint (juce::Graphics& g)
{
    const float iw = std::max ((float) getWidth() - 2.0f, 0.0f), ih = std::max ((float) getHeight() - 2.0f, 0.0f);
    const float zw = (float) endZoneWidth();

    if (hoverZone >= 0)
    {
        juce::Rectangle<float> zone;
        if (hoverZone == 0)
            zone = { 1.0f, 1.0f, std::max (zw, 0.0f), ih };
        else if (hoverZone == 2)
            zone = { 1.0f + iw - zw, 1.0f, std::max (zw, 0.0f), ih };
        else
            zone = { 1.0f + zw, 1.0f, std::max (iw - 2.0f * zw, 0.0f), ih };
        g.setColour (theme.pink.withAlpha ((juce::uint8) 0x38));
        g.fillRoundedRectangle (zone.getX() + 2.0f + theme.misregister.x, 1.0f + 2.0f + theme.misregister.y,
                                std::max (zone.getWidth() - 4.0f, 0.0f), std::max (ih - 4.0f, 0.0f), 3.0f);
    }

    juce::Path frame, dashes;
    frame.addRoundedRectangle (1.0f, 1.0f, iw, ih, 4.0f);
    const float lengths[] = { 3.0f, 3.0f };
    // createDashedStroke returns the outlines of the dashes as shapes, so the result is filled and
    // not stroked.
    juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createDashedStroke (dashes, frame, lengths, 2);
    g.setColour (theme.outline);
    g.fillPath (dashes);

    const float my = ih / 2.0f + 1.0f, hw = zw / 2.0f;
    juce::Path left, right;
    left.addTriangle (hw + 1.0f - 2.5f, my, hw + 1.0f + 2.5f, my - 4.5f, hw + 1.0f + 2.5f, my + 4.5f);
    g.setColour (hoverZone == 0 ? theme.ink : theme.inkSoft);
    g.fillPath (left);
    const float bx = 1.0f + iw - hw;
    right.addTriangle (bx + 2.5f, my, bx - 2.5f, my - 4.5f, bx - 2.5f, my + 4.5f);
    g.setColour (hoverZone == 2 ? theme.ink : theme.inkSoft);
    g.fillPath (right);

    g.setColour (theme.ink);
    g.setFont (theme.presetFont);
    g.drawFittedText (presets.getCurrentName().toUpperCase(),
                      juce::Rectangle<int> (juce::roundToInt (zw + 1.0f), 1, juce::roundToInt (std::max (iw - 2.0f * zw, 0.0f)),
                                            juce::roundToInt (ih)),
                      juce::Justification::centred, 1, 0.8f);
}

void PresetStrip::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    // Several changes in a row merge into one repaint, which handleAsyncUpdate makes on the
    // message thread.
    triggerAsyncUpdate();
}

void PresetStrip::valueTreeRedirected (juce::ValueTree&)
{
    triggerAsyncUpdate();
}

void PresetStrip::handleAsyncUpdate()
{
    repaint();
}
} // namespace slw::ui
