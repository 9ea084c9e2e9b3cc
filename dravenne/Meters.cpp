/*
 * Paints the two meters and the buttons of the preset bar in code, with no images. The meters hold
 * a public value that paint() reads as it stands; setting it does not repaint by itself, so the
 * owner must ask for that. The scale and the needle or bar go through the same mapping, which
 * keeps marks and reading in agreement. Wells and chips share the inset helper at the top, so
 * their borders fall on the same pixels.
 */
#include "dravenne/Meters.h"

#include "dravenne/DravenneLookAndFeel.h"
#include "dravenne/Palette.h"

#include <cmath>

namespace dvn
{
namespace
{
// The half-pixel inset puts a one-pixel outline exactly on a pixel row instead of blurring it over
// two. A component of zero size gives zero width and height, not negative ones.
juce::Rectangle<float> insetBounds (const juce::Component& c)
{
    return { 0.5f, 0.5f, juce::jmax ((float) c.getWidth() - 1.0f, 0.0f), juce::jmax ((float) c.getHeight() - 1.0f, 0.0f) };
}

juce::Colour darkened (juce::Colour colour, float amount)
{
    const auto channel = [amount] (juce::uint8 c) { return (juce::uint8) ((float) c / (1.0f + amount)); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()),
                         colour.getAlpha());
}

void drawWell (juce::Graphics& g, const juce::Component& c)
{
    const auto r = insetBounds (c);
    g.setColour (palette::well);
    g.fillRoundedRectangle (r, 7.0f);
    g.setColour (palette::wellEdge);
    g.drawRoundedRectangle (r, 7.0f, 1.0f);
}

void drawChip (juce::Graphics& g, const juce::Component& c, juce::Colour fill, bool highlighted)
{
    const auto r = insetBounds (c);
    g.setColour (fill);
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (highlighted ? palette::headText : palette::chipEdge);
    g.drawRoundedRectangle (r, 6.0f, 1.0f);
}
} // namespace

VuMeter::VuMeter()
{
    setInterceptsMouseClicks (false, false);
}

// Linear in amplitude, with 96 degrees between the end marks. -20 dB is amplitude 0.1 and gives
// -48 degrees, +3 dB is about 1.4125 and gives +48, and 0 dB lands near +17.8. Silence rests a
// little left of the scale at about -55 degrees, and the cap at +4 dB stops the needle near +60.6.
// The last factor turns degrees into radians.
float VuMeter::angleOf (float decibels)
{
    const float amplitude = std::pow (10.0f, juce::jmin (decibels, 4.0f) / 20.0f);
    return (((amplitude - 0.1f) / 1.312538f) * 96.0f - 48.0f) * 0.01745329f;
}

void VuMeter::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    drawWell (g, *this);

    // Clips to the inside of the well, because the needle starts below the component and would
    // otherwise run over the border.
    juce::Graphics::ScopedSaveState saved (g);
    juce::Path clip;
    clip.addRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 6.0f);
    g.reduceClipRegion (clip);

    // The pivot lies 18 pixels under the bottom edge, which gives a flat arc; its top is 30 pixels
    // below the upper edge whatever the height.
    const float px = w / 2.0f, py = h + 18.0f, radius = h - 12.0f;
    // Polar to screen coordinates with 0 straight up and clockwise positive, the same convention
    // as addCentredArc, so arcs, marks and needle agree.
    const auto at = [px, py] (float rho, float theta)
    { return juce::Point<float> (px + rho * std::sin (theta), py - rho * std::cos (theta)); };
    const auto arc = [&] (float rho, float from, float to, float thickness)
    {
        juce::Path p;
        p.addCentredArc (px, py, rho, rho, 0.0f, from, to, true);
        g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    };

    g.setColour (palette::red);
    // The red zone runs from the 0 dB angle to the right end at 48 degrees. Its start is the value
    // angleOf (0) yields, so a change to the mapping has to be carried over here.
    arc (radius - 2.0f, 0.3111343f, 0.8377581f, 5.0f);
    g.setColour (palette::inkSoft);
    arc (radius - 6.0f, -0.8377581f, 0.8377581f, 1.0f);

    g.setFont (uiFont (9.0f, false));
    // Unlabelled marks are drawn shorter and thinner. Labels below zero leave out the minus, as in
    // "20", while +3 carries its sign.
    for (const int mark : { -20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3 })
    {
        const bool labelled = mark == -20 || mark == -10 || mark == -5 || mark == -3 || mark == 0 || mark == 3;
        const float theta = angleOf ((float) mark);
        g.setColour (mark > 0 ? palette::red : palette::ink);
        g.drawLine ({ at (radius - 6.0f, theta), at (labelled ? radius : radius - 2.0f, theta) }, labelled ? 1.4f : 1.0f);
        if (labelled)
        {
            const auto label = at (radius + 9.0f, theta);
            g.setColour (mark > 0 ? palette::red : palette::inkSoft);
            g.drawText (mark > 0 ? "+" + juce::String (mark) : juce::String (std::abs (mark)),
                        juce::Rectangle<float> (label.x - 12.0f, label.y - 6.0f, 24.0f, 12.0f),
                        juce::Justification::centred, true);
        }
    }

    g.setColour (palette::inkSoft);
    g.setFont (uiFont (9.5f, true).withExtraKerningFactor (0.13f));
    g.drawText ("VU", juce::Rectangle<float> (10.0f, h - 18.0f, 40.0f, 12.0f), juce::Justification::centredLeft, true);

    g.setColour (palette::ink);
    // Drawn last so that the needle lies over the scale and the lettering.
    g.drawLine ({ at (0.0f, 0.0f), at (radius - 2.0f, angleOf (value)) }, 1.5f);
}

GrMeter::GrMeter()
{
    setInterceptsMouseClicks (false, false);
}

// Reductions up to 0.05 dB draw nothing, which avoids a sliver at rest. Otherwise 20 dB fills the
// track: 5 dB on a track of 200 gives 50.
float GrMeter::barWidth (float reduction, float trackLength)
{
    return reduction > 0.05f ? juce::jmax (reduction * trackLength / 20.0f, 0.0f) : 0.0f;
}

void GrMeter::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    drawWell (g, *this);

    g.setColour (palette::inkSoft);
    g.setFont (uiFont (9.5f, true).withExtraKerningFactor (0.13f));
    g.drawText ("GR", juce::Rectangle<float> (12.0f, 6.0f, 40.0f, 12.0f), juce::Justification::centredLeft, true);

    const float length = w - 24.0f;
    g.setColour (palette::wellEdge);
    g.fillRoundedRectangle (12.0f, 22.0f, length, 9.0f, 3.0f);

    if (const float bar = barWidth (value, length); bar > 0.0f)
    {
        g.setColour (palette::rust);
        // Anchored at the right end of the track, so the left edge moves as the reduction grows.
        g.fillRoundedRectangle (w - 12.0f - bar, 22.0f, bar, 9.0f, 3.0f);
    }

    g.setFont (uiFont (9.0f, false));
    for (const int k : { 0, 5, 10, 15, 20 })
    {
        // Uses the scale of barWidth(). At width 224 the track is 200 long and the 5 dB mark sits
        // at x 162, exactly where a 5 dB bar ends.
        const float x = w - 12.0f - ((float) k / 20.0f) * length;
        g.setColour (palette::inkFaint);
        g.drawLine (x, 34.0f, x, 38.0f, 1.0f);
        g.setColour (palette::inkSoft);
        g.drawText (k == 0 ? juce::String ("0") : palette::minus + juce::String (k),
                    juce::Rectangle<float> (x - 15.0f, 40.0f, 30.0f, 12.0f), juce::Justification::centred, true);
    }
}

// The name doubles as the tooltip, since the button itself shows just a symbol.
IconButton::IconButton (const juce::String& name, int iconKind)
    : juce::Button (name),
      kind (iconKind)
{
    setTooltip (name);
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Pressed takes precedence over hovered, as the mouse is usually over the button in both
    // cases.
    const auto fill = down ? darkened (palette::chip, 0.3f)
                           : (highlighted ? DravenneLookAndFeel::brightened (palette::chip, 0.15f) : palette::chip);
    g.setColour (fill);
    g.fillRoundedRectangle (insetBounds (*this), 6.0f);
    g.setColour (highlighted ? palette::headText : palette::chipEdge);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 6.0f, 1.0f);

    g.setColour (palette::cream);
    const float cx = w / 2.0f, cy = h / 2.0f;
    const juce::PathStrokeType stroke (kind == save ? 1.5f : 1.8f, juce::PathStrokeType::curved,
                                       juce::PathStrokeType::rounded);
    if (kind == help)
    {
        g.setFont (uiFont (15.0f, true));
        g.drawText ("?", insetBounds (*this), juce::Justification::centred, true);
    }
    else if (kind == previous || kind == next)
    {
        // The sign of s mirrors the chevron: positive puts its tip left of centre for previous,
        // negative puts it right for next.
        const float s = kind == previous ? 2.8f : -2.8f;
        juce::Path chevron;
        chevron.startNewSubPath (cx + s, cy - 5.5f);
        chevron.lineTo (cx - s, cy);
        chevron.lineTo (cx + s, cy + 5.5f);
        g.strokePath (chevron, stroke);
    }
    else if (kind == save)
    {
        const float x = cx - 6.0f, y = cy - 6.0f;
        // A 12 pixel square with the top right corner cut off. The second, open sub-path is the
        // shutter, and the rectangle at the bottom is the label.
        juce::Path disk;
        disk.startNewSubPath (x, y);
        disk.lineTo (x + 9.0f, y);
        disk.lineTo (x + 12.0f, y + 3.0f);
        disk.lineTo (x + 12.0f, y + 12.0f);
        disk.lineTo (x, y + 12.0f);
        disk.closeSubPath();
        disk.startNewSubPath (x + 3.0f, y);
        disk.lineTo (x + 3.0f, y + 3.5f);
        disk.lineTo (x + 8.5f, y + 3.5f);
        disk.lineTo (x + 8.5f, y);
        disk.addRectangle (x + 2.5f, y + 7.0f, 7.0f, 5.0f);
        g.strokePath (disk, stroke);
    }
}

PresetNameButton::PresetNameButton()
    : juce::Button ("Preset")
{
}

void PresetNameButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    drawChip (g, *this, highlighted ? DravenneLookAndFeel::brightened (palette::chip, 0.1f) : palette::chip, highlighted);

    const float wp = juce::jmax ((float) getWidth() - 1.0f, 0.0f), hp = juce::jmax ((float) getHeight() - 1.0f, 0.0f);
    // Splits the width into text, then 10 pixels for the arrow. At width 221, wp is 220, e is 200
    // and tw is 190, so the arrow is centred on x 205.5. The jmax and jmin calls keep every part
    // from going negative on a very narrow button.
    const float e = juce::jmax (wp - 20.0f, 0.0f), a = juce::jmin (e, 10.0f), tw = e - a, cy = hp / 2.0f + 0.5f;

    const float ax = 10.5f + tw + a / 2.0f;
    juce::Path mark;
    mark.addTriangle (ax - 4.5f, cy - 2.5f, ax + 4.5f, cy - 2.5f, ax, cy + 3.0f);
    g.setColour (palette::cream.withAlpha ((juce::uint8) 0xd9));
    g.fillPath (mark);

    if (modified)
    {
        g.setColour (palette::amber);
        // In the same example the dot covers x 191.5 to 197.5, between the text and the arrow.
        g.fillEllipse (tw + 1.5f, cy - 3.0f, 6.0f, 6.0f);
    }

    const auto font = uiFont (14.0f, false);
    g.setFont (font);
    float x = 10.5f;
    if (category.isNotEmpty())
    {
        const auto prefix = category + palette::dot;
        const float width = font.getStringWidthFloat (prefix);
        g.setColour (palette::headText);
        g.drawText (prefix, juce::Rectangle<float> (10.5f, 0.5f, width + 1.0f, hp), juce::Justification::centredLeft, false);
        // The name continues right after the category and its separator, which were measured in
        // the same font.
        x = 10.5f + width;
    }
    g.setColour (palette::cream);
    // The text area stops 14 pixels short of tw whether or not the dot is shown, so the name does
    // not shift or shorten when the preset becomes modified. It keeps at least 10 pixels, and a
    // long name ends in an ellipsis.
    g.drawText (name.isEmpty() ? juce::String ("(no preset)") : name,
                juce::Rectangle<float> (x, 0.5f, juce::jmax (tw - juce::jmin (tw, 14.0f) + 10.5f - x, 10.0f), hp),
                juce::Justification::centredLeft, true);
}
} // namespace dvn
