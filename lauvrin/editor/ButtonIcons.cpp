// The icons: at most two paths each on a 16 x 16 grid, rebuilt at every paint.
#include "lauvrin/editor/Button.h"

#include <cmath>

namespace lauvrin::ui
{
namespace
{
// Adds the undo arrow as two strokes that share the point (3.5, 6.5): the head, then a shaft that
// runs right, bends round and comes back below. Redo uses the same numbers reflected about x = 8,
// so a change here moves both icons.
void undoPaths (juce::Path& stroked, bool mirrored)
{
    const auto x = [mirrored] (float gx) { return mirrored ? 16.0f - gx : gx; };
    stroked.startNewSubPath (x (6.5f), 3.5f);
    stroked.lineTo (x (3.5f), 6.5f);
    stroked.lineTo (x (6.5f), 9.5f);
    stroked.startNewSubPath (x (3.5f), 6.5f);
    stroked.lineTo (x (10.0f), 6.5f);
    // Both control points sit at x = 14, level with their ends, so the bend joins the straight
    // parts smoothly and reaches x = 13 halfway.
    stroked.cubicTo (x (14.0f), 6.5f, x (14.0f), 13.0f, x (10.0f), 13.0f);
    stroked.lineTo (x (7.0f), 13.0f);
}

// The shackle from the left leg over the top, as far as `end` radians.
void shackle (juce::Path& path, float end)
{
    path.startNewSubPath (5.5f, 7.0f);
    path.lineTo (5.5f, 5.0f);
    for (int i = 0;; ++i)
    {
        // The angle is measured from the top, clockwise: -pi/2 gives (5.5, 5), where the leg
        // ended, and 0 gives (8, 2.5).
        const float a = -juce::MathConstants<float>::halfPi + 0.05f * static_cast<float> (i);
        // `end` itself is left out, as the steps of 0.05 seldom hit it; the callers add the exact
        // end point with their own lineTo.
        if (! (a < end))
            break;
        path.lineTo (8.0f + 2.5f * std::sin (a), 5.0f - 2.5f * std::cos (a));
    }
}
} // namespace

std::pair<juce::Path, juce::Path> Button::iconPaths (Icon icon)
{
    juce::Path filled, stroked;
    switch (icon)
    {
        case Icon::cross:
            stroked.startNewSubPath (4.0f, 4.0f);
            stroked.lineTo (12.0f, 12.0f);
            stroked.startNewSubPath (12.0f, 4.0f);
            stroked.lineTo (4.0f, 12.0f);
            break;
        case Icon::undo:
            undoPaths (stroked, false);
            break;
        case Icon::redo:
            undoPaths (stroked, true);
            break;
        case Icon::lockClosed:
            filled.addRoundedRectangle (3.0f, 7.0f, 10.0f, 7.0f, 1.5f);
            // The arc stops less than one step short of the right side; the next two lines close
            // that gap and run down to the body's top edge at y = 7.
            shackle (stroked, juce::MathConstants<float>::halfPi);
            stroked.lineTo (10.5f, 5.0f);
            stroked.lineTo (10.5f, 7.0f);
            break;
        case Icon::lockOpen:
            stroked.addRoundedRectangle (3.0f, 7.0f, 10.0f, 7.0f, 1.5f);
            // 0.942478 radians is 54 degrees past the top, and the point below is the arc's exact
            // end there: 8 + 2.5 * sin 54 = 10.0225. Change the two together.
            shackle (stroked, 0.942478f);
            stroked.lineTo (10.0225f, 3.53054f);
            break;
        case Icon::remove:
            stroked.startNewSubPath (5.5f, 5.5f);
            stroked.lineTo (10.5f, 10.5f);
            stroked.startNewSubPath (10.5f, 5.5f);
            stroked.lineTo (5.5f, 10.5f);
            break;
        case Icon::plus:
            stroked.startNewSubPath (8.0f, 2.5f);
            stroked.lineTo (8.0f, 13.5f);
            stroked.startNewSubPath (2.5f, 8.0f);
            stroked.lineTo (13.5f, 8.0f);
            break;
        case Icon::tick:
            stroked.startNewSubPath (3.0f, 8.5f);
            stroked.lineTo (6.5f, 12.0f);
            stroked.lineTo (13.0f, 4.5f);
            break;
        case Icon::chevronDown:
            stroked.startNewSubPath (4.0f, 6.0f);
            stroked.lineTo (8.0f, 10.0f);
            stroked.lineTo (12.0f, 6.0f);
            break;
        case Icon::chevronLeft:
            stroked.startNewSubPath (10.0f, 4.0f);
            stroked.lineTo (6.0f, 8.0f);
            stroked.lineTo (10.0f, 12.0f);
            break;
        case Icon::chevronRight:
            stroked.startNewSubPath (6.0f, 4.0f);
            stroked.lineTo (10.0f, 8.0f);
            stroked.lineTo (6.0f, 12.0f);
            break;
        case Icon::gear:
        {
            // Eight teeth with radial flanks: alternating arcs of radius 7.6 and 5.6.
            const auto at = [] (float degrees, float radius)
            {
                const float t = juce::degreesToRadians (degrees);
                return juce::Point<float> (8.0f + radius * std::sin (t), 8.0f - radius * std::cos (t));
            };
            stroked.startNewSubPath (8.0f, 0.4f);
            for (int k = 0; k < 16; ++k)
            {
                // Sixteen sectors of 22.5 degrees: even ones are teeth, odd ones gaps. Both ends
                // of a sector are joined by a straight line, and the jump of radius at a shared
                // angle draws the flank.
                const float radius = k % 2 == 0 ? 7.6f : 5.6f;
                stroked.lineTo (at (22.5f * static_cast<float> (k), radius));
                stroked.lineTo (at (22.5f * static_cast<float> (k + 1), radius));
            }
            stroked.closeSubPath();
            stroked.addEllipse (8.0f - 2.4f, 8.0f - 2.4f, 4.8f, 4.8f);
            break;
        }
        case Icon::none:
        case Icon::help:
        default:
            break;
    }
    return { filled, stroked };
}

void Button::drawIcon (juce::Graphics& g, Icon icon, juce::Rectangle<float> area, juce::Colour colour,
                       float strokeWidth)
{
    auto [filled, stroked] = iconPaths (icon);
    if (filled.isEmpty() && stroked.isEmpty())
        return;
    const float s = std::min (area.getWidth(), area.getHeight()) / 16.0f;
    // The order matters: the grid's centre goes to the origin, is scaled there, then moves to the
    // area's centre. A 24 x 32 area scales by 1.5.
    const auto toArea = juce::AffineTransform::translation (-8.0f, -8.0f).scaled (s).translated (area.getCentreX(),
                                                                                                 area.getCentreY());
    g.setColour (colour);
    if (! filled.isEmpty())
        g.fillPath (filled, toArea);
    if (! stroked.isEmpty())
    {
        // The points are moved into the area first and stroked there, so `strokeWidth` is in the
        // area's units and is not multiplied by `s`.
        stroked.applyTransform (toArea);
        g.strokePath (stroked, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
    }
}
} // namespace lauvrin::ui
