// One wedge of the kaleidoscope per frame, in the style of the look: Ink's soft blobs with trails,
// Glass's polygons on a clean ground, Signal's wobbling spokes. Every piece is drawn three times,
// once as it is and once mirrored across each edge, so shapes cross the edges without a seam.
#include "lauvrin/editor/LauvrinEye.h"

#include "lauvrin/editor/GroundWash.h"

#include "lauvrin/processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// The three mirrors of a piece: itself, across the first edge, across the second edge.
std::array<juce::AffineTransform, 3> mirrors (float seg)
{
    // A reflection across a line at angle seg sends a to 2 * seg - a: with a 60 degree wedge, a
    // piece centred at 50 degrees gets a twin at 70, and where they are wide enough they overlap
    // on the edge. The first edge lies on the x axis, so there a sign change of y is enough.
    const float c2 = std::cos (2.0f * seg), s2 = std::sin (2.0f * seg);
    return { juce::AffineTransform(), juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f),
             juce::AffineTransform (c2, s2, 0.0f, s2, -c2, 0.0f) };
}
} // namespace

// No grit, no grain. One gritty slot marks every third piece (0, 3, 6); two or more mark every
// second one, which is the first piece of each shard, as `renderInk` numbers pieces 2 * position +
// piece.
bool LauvrinEye::hasGrain (int index, int grit) noexcept
{
    if (grit <= 0)
        return false;
    return index % (grit < 2 ? 3 : 2) == 0;
}

// From 3 to 6 corners for a form that is not negative: 0 gives 3, 0.25 gives 4, 0.75 gives 6, and
// 1.0 wraps back to 3.
int LauvrinEye::glassVertexCount (float form) noexcept
{
    return 3 + (static_cast<int> (form * 4.0f) % 4);
}

// Every twelfth frame washes at a fixed 0.12 in place of `fade`, whose target is at most 0.035, so
// old trails get a stronger push towards the ground even when the fade is slow.
float LauvrinEye::inkWashAlpha() const noexcept
{
    return frameCounter % 12 == 0 ? 0.12f : std::clamp (fade, 0.0f, 1.0f);
}

// Polar position in component units around the eye's centre, with the first edge along x. The sine
// keeps the wander within 0.35 radians however large `sway` grows, and the reach shrinks to 85
// percent in silence. A locked shard ignores both sway and level.
juce::Point<float> LauvrinEye::pieceCentre (const Shard& shard, int piece, float seg) const noexcept
{
    float a = shard.value (piece, Shard::turn) * seg;
    float r = shard.value (piece, Shard::reach) * radius;
    if (! shard.locked)
    {
        a += 0.35f * std::sin (shard.sway[piece]);
        r *= 0.85f + 0.15f * level;
    }
    return { r * std::cos (a), r * std::sin (a) };
}

std::array<juce::Point<float>, 15> LauvrinEye::spokePoints (const Shard& shard, int piece) const
{
    const float seg = juce::MathConstants<float>::twoPi / static_cast<float> (segments);
    // Goes from 2 at a vividness of 0.28 to 16 at 0.7 and above, the range that `followRack`
    // derives from cost alone.
    const float length = 2.0f + 14.0f * std::clamp ((vividness - 0.28f) / 0.42f, 0.0f, 1.0f);
    const float glow = shard.value (piece, Shard::glow);
    const float amp = shard.locked ? 0.0f : 1.0f + (1.0f + 1.5f * heat) * level * length * glow;
    std::array<juce::Point<float>, 15> points;
    for (int i = 0; i < 15; ++i)
    {
        const float rho = (0.12f + 0.85f * shard.value (piece, Shard::reach) * static_cast<float> (i) / 14.0f) * radius;
        // Dividing by rho turns the amplitude into a sideways distance, so the wobble is about
        // equally wide along the spoke; the floor of 20 keeps points near the centre from swinging
        // wildly.
        const float angle = shard.value (piece, Shard::turn) * seg
                            + std::sin (shard.phase + 2.3f * static_cast<float> (i) + static_cast<float> (piece)) * amp
                                  / std::max (20.0f, rho);
        points[static_cast<std::size_t> (i)] = { rho * std::cos (angle), rho * std::sin (angle) };
    }
    return points;
}

void LauvrinEye::renderWedge()
{
    // The image holds one wedge in pixels plus a strip of 12 percent above its first edge: radius
    // 100 at scale 2 gives 200 x 224.
    const int w = juce::roundToInt (radius * pixelScale);
    const int h = juce::roundToInt (1.12f * radius * pixelScale);
    if (w <= 0 || h <= 0 || look < 0)
        return;
    const auto& theme = (*themes)[look];
    if (! wedge.isValid() || wedge.getWidth() != w || wedge.getHeight() != h)
    {
        wedge = juce::Image (juce::Image::ARGB, w, h, true);
        wedge.clear (wedge.getBounds(), theme.eyeFill);
    }

    ++frameCounter;
    // Ink's wash covers the whole image; it is done on the pixels, before any drawing, so that it
    // reaches the paper exactly (8-bit blending at Ink's small alphas stalls short of it).
    if (std::min (look, 2) == 0)
        lauvrin::washTowards (wedge, theme.eyeFill, inkWashAlpha());

    juce::Graphics g (wedge);
    // From here on drawing is in component units with the eye's centre at the origin and the strip
    // at negative y. `paint` holds the inverse.
    g.addTransform (juce::AffineTransform::translation (0.0f, 0.12f * radius).scaled (pixelScale));
    const float seg = juce::MathConstants<float>::twoPi / static_cast<float> (segments);

    switch (std::min (look, 2))
    {
        case 0: renderInk (g, seg); break;
        case 1: renderGlass (g, seg); break;
        default: renderSignal (g); break;
    }
}

void LauvrinEye::renderInk (juce::Graphics& g, float seg)
{
    // The wash is already done (renderWedge).
    const auto mirror = mirrors (seg);
    for (std::size_t position = 0; position < shards.size(); ++position)
    {
        const auto& shard = shards[position];
        if (shard.appear <= 0.0f)
            continue;
        const float hue = shardHue (shard);
        for (int piece = 0; piece < 2; ++piece)
        {
            const int index = 2 * static_cast<int> (position) + piece;
            const float glow = shard.value (piece, Shard::glow);
            const float s = shard.value (piece, Shard::size) * radius * (shard.locked ? 0.7f : 0.7f + 0.5f * level * glow);
            // Drawn once per piece, outside the loop over mirrors, so that the three copies are of
            // the same size and still match at the edges.
            const float u = random.nextFloat();
            const float w = std::max ((1.0f + 0.5f * shard.flash) * 1.7f * s, 2.0f) * (0.9f + 0.2f * u);
            const auto colour = juce::Colour::fromHSL (hue, vividness, 0.4f + 0.14f * glow, 1.0f);
            // At rest this is 0.08: a blob gets its strength from the layers of many frames, as
            // the image is kept between them. A flash lifts it to 0.3.
            const float aA = shard.appear * (0.08f + 0.22f * shard.flash);
            const float aB = 0.5625f * aA;
            const auto centre = pieceCentre (shard, piece, seg);
            for (const auto& m : mirror)
            {
                const auto p = centre.transformedBy (m);
                // Skips copies wholly above the strip or left of the centre, where the image has
                // no pixels.
                if (p.y + w < -0.12f * radius || p.x + w < 0.0f)
                    continue;
                juce::ColourGradient blob (colour.withAlpha (aA), p, colour.withAlpha (0.0f), p.translated (w, 0.0f), true);
                blob.addColour (0.55, colour.withAlpha (aB));
                g.setGradientFill (blob);
                // The gradient is transparent from radius w on, so filling the circle's square
                // paints the same blob without the cost of rasterising a large circle.
                g.fillRect (juce::Rectangle<float> (2.0f * w, 2.0f * w).withCentre (p));
                if (hasGrain (index, gritCount))
                {
                    const float grain = 1.0f + 1.8f * glow + 0.6f * static_cast<float> (gritCount) * level;
                    g.setColour (juce::Colour::fromHSL (hue, 0.45f, 0.2f, shard.appear * 0.55f));
                    g.fillEllipse (juce::Rectangle<float> (2.0f * grain, 2.0f * grain).withCentre (p * 0.6f));
                }
            }
        }
    }
}

void LauvrinEye::renderGlass (juce::Graphics& g, float seg)
{
    const auto& glass = (*themes)[1];
    // The ground is refilled at the theme's own alpha every frame, where Signal thins it; the fill
    // also has to reach the strip at negative y.
    g.setColour (glass.eyeFill);
    g.fillRect (juce::Rectangle<float> (0.0f, -0.12f * radius, radius, 1.12f * radius));

    const float saturation = std::min (0.2f + 0.75f * vividness, 0.95f);
    const float jitter = heat * level * 3.0f;
    const juce::PathStrokeType outlineStroke (2.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded);
    const auto mirror = mirrors (seg);
    for (std::size_t position = 0; position < shards.size(); ++position)
    {
        const auto& shard = shards[position];
        if (shard.appear <= 0.0f)
            continue;
        const float hue = shardHue (shard);
        for (int piece = 0; piece < 2; ++piece)
        {
            const int index = 2 * static_cast<int> (position) + piece;
            const float glow = shard.value (piece, Shard::glow);
            auto centre = pieceCentre (shard, piece, seg);
            if (! shard.locked)
            {
                // One offset for all three mirrors, or the halves of a polygon would part at the
                // edge. At a heat and level of 1 it is up to 1.5 either way; in silence there is
                // none.
                const float ux = random.nextFloat();
                const float uy = random.nextFloat();
                centre += { (ux - 0.5f) * jitter, (uy - 0.5f) * jitter };
            }
            const float s = shard.value (piece, Shard::size) * radius
                            * (shard.locked ? 0.95f : 0.95f + 0.6f * level * glow) * (1.0f + 0.5f * shard.flash);
            const int vertices = glassVertexCount (shard.value (piece, Shard::form));
            // The piece's index, taken as radians, gives each piece its own starting angle; sway
            // turns it further unless the shard is locked.
            const float first = (shard.locked ? 0.0f : 0.8333333f * shard.sway[piece]) + static_cast<float> (index);
            juce::Path polygon;
            for (int v = 0; v < vertices; ++v)
            {
                const float a = first + juce::MathConstants<float>::twoPi * static_cast<float> (v) / static_cast<float> (vertices);
                const juce::Point<float> corner (centre.x + s * std::cos (a), centre.y + s * std::sin (a));
                if (v == 0)
                    polygon.startNewSubPath (corner);
                else
                    polygon.lineTo (corner);
            }
            polygon.closeSubPath();
            const auto fill = juce::Colour::fromHSL (hue, saturation, 0.42f + 0.18f * glow, shard.appear * 0.62f)
                                  .brighter (0.7f * shard.flash);
            const auto outline = shard.flash > 0.05f ? glass.eyeFlash.withAlpha (shard.flash) : juce::Colour (0xD908070Au);
            for (const auto& m : mirror)
            {
                g.setColour (fill);
                g.fillPath (polygon, m);
                g.setColour (outline);
                g.strokePath (polygon, outlineStroke, m);
            }
        }
    }
}

void LauvrinEye::renderSignal (juce::Graphics& g)
{
    const auto& signal = (*themes)[2];
    // 0x4C is about 30 percent, so an old spoke keeps 70 percent of its contrast each frame and is
    // down to about 12 percent after six.
    g.setColour (signal.eyeFill.withAlpha (static_cast<juce::uint8> (0x4C)));
    g.fillRect (juce::Rectangle<float> (0.0f, -0.12f * radius, radius, 1.12f * radius));

    const juce::PathStrokeType spokeStroke (1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const auto mirror = mirrors (juce::MathConstants<float>::twoPi / static_cast<float> (segments));
    for (const auto& shard : shards)
    {
        if (shard.appear <= 0.0f)
            continue;
        const float hue = shardHue (shard);
        for (int piece = 0; piece < 2; ++piece)
        {
            const auto points = spokePoints (shard, piece);
            juce::Path spoke;
            spoke.startNewSubPath (points[0]);
            for (std::size_t i = 1; i < points.size(); ++i)
                spoke.lineTo (points[i]);
            const auto lineColour = juce::Colour::fromHSL (hue, 0.9f, 0.62f + 0.2f * shard.flash, shard.appear * 0.85f);
            const auto tipColour = juce::Colour::fromHSL (hue, 0.9f, 0.72f + 0.2f * shard.flash, shard.appear * 0.95f);
            const float tip = 1.5f + 3.0f * level * shard.value (piece, Shard::glow) + 1.5f * shard.flash;
            for (const auto& m : mirror)
            {
                g.setColour (lineColour);
                g.strokePath (spoke, spokeStroke, m);
                g.setColour (tipColour);
                // A reflected circle is the same circle elsewhere, so it is enough to move the
                // centre.
                g.fillEllipse (juce::Rectangle<float> (2.0f * tip, 2.0f * tip).withCentre (points.back().transformedBy (m)));
            }
        }
    }
}
