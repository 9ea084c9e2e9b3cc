// The eye's picture: the disc, the wedge image repeated around the centre (every second copy
// mirrored), Signal's rings and level ticks, the flash, the rim and the hold arc.
#include "lauvrin/editor/LauvrinEye.h"

#include <algorithm>
#include <cmath>

namespace
{
// Degrees as a fraction of the circle, in 0..1.
float hueFraction (float degrees)
{
    // Subtracting the floor also wraps negative hues: -36 degrees gives 0.9, 396 gives 0.1. Ring
    // hues can leave 0..360 because `animate` adds a shimmer to them.
    const float turns = degrees / 360.0f;
    return turns - std::floor (turns);
}
} // namespace

void LauvrinEye::paint (juce::Graphics& g)
{
    // `advance` copies the processor's look in; while it is negative there is no theme to index.
    if (look < 0)
        return;
    const int shown = std::min (look, 2);
    const auto& t = (*themes)[shown];
    const juce::Point<float> c (static_cast<float> (getWidth()) / 2.0f, static_cast<float> (getHeight()) / 2.0f);
    const auto disc = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (c);

    g.setColour (t.eyeFill);
    g.fillEllipse (disc);

    if (wedge.isValid())
    {
        const float seg = juce::MathConstants<float>::twoPi / static_cast<float> (segments);
        juce::Path outline;
        outline.startNewSubPath (0.0f, 0.0f);
        for (int i = 0; i <= 24; ++i)
        {
            // The fan of 25 points runs from -0.03 to seg + 0.03 radians, so neighbouring copies
            // overlap a little and leave no hairline gap between them.
            const float a = static_cast<float> (i) * (seg + 0.06f) / 24.0f - 0.03f;
            outline.lineTo (radius * std::cos (a), radius * std::sin (a));
        }
        outline.closeSubPath();
        // Undoes the transform `renderWedge` draws with: pixels back to component units, then up
        // by the strip kept above the first edge. The two must change together.
        const auto toImage = juce::AffineTransform::scale (1.0f / pixelScale).translated (0.0f, -0.12f * radius);
        // Sends the angle a to seg - a, swapping the wedge's edges. Odd copies use it, so equal
        // edges meet; this closes round the circle because `followRack` keeps `segments` even.
        const auto mirror = juce::AffineTransform (std::cos (seg), std::sin (seg), 0.0f, std::sin (seg), -std::cos (seg), 0.0f);
        for (int i = 0; i < segments; ++i)
        {
            const auto place = (i % 2 == 1 ? mirror : juce::AffineTransform())
                                   .rotated (static_cast<float> (i) * seg + phase)
                                   .translated (c.x, c.y);
            // The image clipped to the outline, drawn as the outline filled with the image: the
            // outline lies inside the image, and one shape is far cheaper than a clip region.
            g.setFillType (juce::FillType (wedge, toImage.followedBy (place)));
            g.fillPath (outline, place);
        }
    }

    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path discPath;
        discPath.addEllipse (disc);
        g.reduceClipRegion (discPath);
        if (shown == 2)
        {
            for (const auto& ring : rings)
            {
                g.setColour (juce::Colour::fromHSL (hueFraction (ring.hue), t.saturation, t.eyeLightness,
                                                    (1.0f - ring.t) * 0.6f));
                const float r = ring.t * radius;
                g.drawEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c), 1.5f);
            }
            const auto lit = juce::Colour::fromHSL (hueFraction (accentHue), 0.9f, 0.65f, 0.9f);
            for (int i = 0; i < 72; ++i)
            {
                // Tick 0 points up and the rest follow clockwise, 5 degrees apart, every sixth one
                // longer. A level of 0.5 lights ticks 0 to 35; a level of 0 lights none.
                const float a = juce::MathConstants<float>::twoPi * static_cast<float> (i) / 72.0f
                                - juce::MathConstants<float>::halfPi;
                const float outer = radius - 6.0f;
                const float inner = outer - (i % 6 == 0 ? 9.0f : 5.0f);
                g.setColour (level > static_cast<float> (i) / 72.0f ? lit : juce::Colour (0x598CA0BEu));
                g.drawLine ({ c.x + inner * std::cos (a), c.y + inner * std::sin (a), c.x + outer * std::cos (a),
                              c.y + outer * std::sin (a) },
                            1.5f);
            }
        }
    }

    // The decay in `animate` never quite reaches zero, so the flash is dropped below 0.01, about
    // 1.3 seconds after it starts at 1.
    if (flash > 0.01f)
    {
        const float strength = shown == 0 ? 0.9f : shown == 1 ? 0.45f : 0.3f;
        g.setColour (t.eyeFlash.withAlpha (flash * strength));
        g.fillEllipse (disc);
    }

    g.setColour (t.eyeRim);
    // A 2-wide line centred at radius - 1 has its outer edge on the disc's; the max keeps the size
    // from going negative in a tiny component.
    const float rim = std::max (2.0f * radius - 2.0f, 0.0f);
    g.drawEllipse (juce::Rectangle<float> (rim, rim).withCentre (c), 2.0f);

    if (holdArc > 0.01f)
    {
        juce::Path arc;
        arc.addCentredArc (c.x, c.y, radius - 12.0f, radius - 12.0f, 0.0f, 0.0f,
                           holdArc * juce::MathConstants<float>::twoPi, true);
        g.setColour (t.eyeArc);
        g.strokePath (arc, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}
