/*
 * Draws small icons that are looked up by name in two tables. One maps a name to a function that
 * builds an outline to be stroked, the other to five heights at which filled dots are set. The
 * outlines are laid out from (0, 0) in a box 18 wide and 10 high with y growing downwards, and are
 * moved into place only when drawn. The box serves for placement and does not clip, so some shapes
 * reach a little beyond it.
 */
#include "pellonar/editor/SwitchIcons.h"

#include <cmath>
#include <map>

namespace pln::ui
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

using PathMaker = juce::Path (*)();

// One period of a curve sampled in 36 steps across the box.
juce::Path sampled (float startY, float (*y) (float))
{
    // `startY` has to equal y (0), or the outline begins with a jump. `y` is a plain function
    // pointer, so the lambdas passed in cannot capture anything.
    juce::Path p;
    p.startNewSubPath (0.0f, startY);
    for (int k = 1; k <= 36; ++k)
    {
        const float t = (float) k / 36.0f;
        p.lineTo (18.0f * t, y (t));
    }
    return p;
}

juce::Path lines (std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    bool first = true;
    for (auto pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
        first = false;
    }
    return p;
}

juce::Path worn()
{
    juce::Path p;
    auto y = [] (float t) { return 5.0f - 3.2f * std::sin (9.0f * t); };
    for (auto [from, to] : { std::pair { 0.0f, 0.30f }, { 0.42f, 0.62f }, { 0.75f, 1.0f } })
    {
        p.startNewSubPath (18.0f * from, y (from));
        for (int k = 1; k <= 8; ++k)
        {
            const float t = from + (to - from) * (float) k / 8.0f;
            p.lineTo (18.0f * t, y (t));
        }
    }
    return p;
}

// A circle of radius 3 around the box's centre with eight rays 45 degrees apart, running from
// radius 4.6 to 6.6. The upright rays therefore end at y = -1.6 and 11.6, outside the box.
juce::Path opto()
{
    juce::Path p;
    p.addEllipse (9.0f - 3.0f, 5.0f - 3.0f, 6.0f, 6.0f);
    for (int k = 0; k < 8; ++k)
    {
        const float a = (float) k * pi / 4.0f;
        p.startNewSubPath (9.0f + 4.6f * std::cos (a), 5.0f + 4.6f * std::sin (a));
        p.lineTo (9.0f + 6.6f * std::cos (a), 5.0f + 6.6f * std::sin (a));
    }
    return p;
}

juce::Path fet()
{
    juce::Path p;
    p.startNewSubPath (4.5f, 5.5f);
    p.lineTo (4.5f, 3.0f);
    p.quadraticTo (4.5f, -0.5f, 9.0f, -0.5f);
    p.quadraticTo (13.5f, -0.5f, 13.5f, 3.0f);
    p.lineTo (13.5f, 5.5f);
    // Closing the outline draws its lower edge, from which the three legs then hang.
    p.closeSubPath();
    for (float x : { 6.4f, 9.0f, 11.6f })
    {
        p.startNewSubPath (x, 5.5f);
        p.lineTo (x, 10.5f);
    }
    return p;
}

juce::Path tube()
{
    juce::Path p;
    p.startNewSubPath (5.5f, 8.0f);
    p.lineTo (5.5f, 2.0f);
    p.quadraticTo (5.5f, -1.5f, 9.0f, -1.5f);
    p.quadraticTo (12.5f, -1.5f, 12.5f, 2.0f);
    p.lineTo (12.5f, 8.0f);
    // The outline above is left open at the bottom, and this line closes it with an overhang of
    // 1.5 on each side. Each addPath adds a separate sub-path, so no stroke joins one part to the
    // next.
    p.addPath (lines ({ { 4.0f, 8.0f }, { 14.0f, 8.0f } }));
    p.addPath (lines ({ { 7.5f, 8.0f }, { 7.5f, 10.5f } }));
    p.addPath (lines ({ { 10.5f, 8.0f }, { 10.5f, 10.5f } }));
    p.addPath (lines ({ { 7.5f, 5.5f }, { 7.5f, 3.5f }, { 10.5f, 3.5f }, { 10.5f, 5.5f } }));
    return p;
}

juce::Path low()
{
    juce::Path p;
    p.startNewSubPath (0.0f, 2.5f);
    p.lineTo (8.1f, 2.5f);
    p.quadraticTo (11.16f, 0.5f, 12.6f, 5.0f);
    p.lineTo (18.0f, 10.0f);
    return p;
}

// The mirror image of low: every x is 18 minus the one there, such as 9.9 for 8.1. A change to one
// shape has to be made in the other too.
juce::Path high()
{
    juce::Path p;
    p.startNewSubPath (18.0f, 2.5f);
    p.lineTo (9.9f, 2.5f);
    p.quadraticTo (6.84f, 0.5f, 5.4f, 5.0f);
    p.lineTo (0.0f, 10.0f);
    return p;
}

juce::Path band()
{
    juce::Path p;
    p.startNewSubPath (0.0f, 10.0f);
    p.quadraticTo (6.3f, 10.0f, 7.0f, 2.0f);
    // A quadratic curve goes only halfway to its control point here, so the top lies at y = 0.5
    // and not at -1. The shape is symmetrical about x = 9.
    p.quadraticTo (9.0f, -1.0f, 11.0f, 2.0f);
    p.quadraticTo (11.7f, 10.0f, 18.0f, 10.0f);
    return p;
}

juce::Path phase()
{
    juce::Path p;
    p.startNewSubPath (0.0f, 2.0f);
    p.lineTo (1.62f, 2.0f);
    // With its ends at 2 and its control point at 14, each dip reaches down to y = 8, at x = 4.5
    // and again at 13.5.
    p.quadraticTo (4.5f, 14.0f, 7.38f, 2.0f);
    p.lineTo (10.62f, 2.0f);
    p.quadraticTo (13.5f, 14.0f, 16.38f, 2.0f);
    p.lineTo (18.0f, 2.0f);
    return p;
}

juce::Path flange()
{
    juce::Path p;
    p.startNewSubPath (0.0f, 2.0f);
    p.lineTo (0.9f, 2.0f);
    for (int k = 0; k < 4; ++k)
    {
        // Four notches 4.5 apart, each 2.7 wide with 1.8 of flat line between them. The last ends
        // at 0.9 + 13.5 + 2.7 = 17.1, leaving the same 0.9 margin as on the left.
        const float x = 0.9f + 4.5f * (float) k;
        if (k > 0)
            p.lineTo (x, 2.0f);
        p.lineTo (x + 1.35f, 10.0f);
        p.lineTo (x + 2.7f, 2.0f);
    }
    p.lineTo (18.0f, 2.0f);
    return p;
}

juce::Path chamber()
{
    juce::Path p;
    p.startNewSubPath (2.0f, 10.5f);
    p.lineTo (2.0f, 3.5f);
    p.quadraticTo (2.0f, -1.0f, 9.0f, -1.0f);
    p.quadraticTo (16.0f, -1.0f, 16.0f, 3.5f);
    p.lineTo (16.0f, 10.5f);
    // Closing the arch draws its floor.
    p.closeSubPath();
    return p;
}

juce::Path rectangle (float x, float y, float w, float h)
{
    juce::Path p;
    p.addRectangle (x, y, w, h);
    return p;
}

juce::Path plate()
{
    auto p = rectangle (1.0f, 6.5f, 16.0f, 2.5f);
    // Both uprights end at y = 6.5, the top edge of the rectangle, so they appear to hold it.
    p.addPath (lines ({ { 3.0f, -0.5f }, { 3.0f, 6.5f } }));
    p.addPath (lines ({ { 15.0f, -0.5f }, { 15.0f, 6.5f } }));
    return p;
}

juce::Path random()
{
    juce::Path p;
    p.startNewSubPath (0.0f, 5.5f);
    // Fixed levels, so the icon looks the same at every paint. Each is held for 3.6, five of them
    // filling the width of 18, and the path starts at the first level, 10 * 0.55 = 5.5.
    const float v[5] { 0.55f, 0.1f, 0.9f, 0.35f, 0.7f };
    for (int k = 0; k < 5; ++k)
    {
        p.lineTo (3.6f * (float) k, 10.0f * v[k]);
        p.lineTo (3.6f * (float) (k + 1), 10.0f * v[k]);
    }
    return p;
}

const std::map<juce::String, PathMaker>& strokedIcons()
{
    // Built on first use and kept from then on. The table stores functions and not finished paths,
    // so each lookup yields a fresh outline. The sine shapes subtract from 5 because y grows
    // downwards; "@swing" starts a quarter period early, at the bottom, which is why it passes 10
    // as its start.
    static const std::map<juce::String, PathMaker> icons {
        { "@sine", [] { return sampled (5.0f, [] (float t) { return 5.0f - 5.0f * std::sin (2.0f * pi * t); }); } },
        { "@swing", [] { return sampled (10.0f, [] (float t) { return 5.0f - 5.0f * std::sin (2.0f * pi * t - pi / 2.0f); }); } },
        { "@ramp", [] { return lines ({ { 0, 10 }, { 9, 0 }, { 9, 10 }, { 18, 0 }, { 18, 10 } }); } },
        { "@square", [] { return lines ({ { 0, 10 }, { 0, 0 }, { 9, 0 }, { 9, 10 }, { 18, 10 }, { 18, 0 } }); } },
        { "@random", random },
        { "@new", [] { return lines ({ { 0, 5 }, { 18, 5 } }); } },
        { "@old", [] { return sampled (5.0f, [] (float t) { return 5.0f - 2.2f * std::sin (3.0f * pi * t); }); } },
        { "@worn", worn },
        { "@opto", opto },
        { "@fet", fet },
        { "@tube", tube },
        { "@low", low },
        { "@high", high },
        { "@band", band },
        { "@phase", phase },
        { "@flange", flange },
        { "@slow", [] { return lines ({ { 6.5f, 0 }, { 11.5f, 5 }, { 6.5f, 10 } }); } },
        { "@fast",
          []
          {
              // The chevron of "@slow" drawn twice, 6 apart; together they span 3.5 to 14.5 and so
              // stay centred on x = 9.
              auto p = lines ({ { 3.5f, 0 }, { 8.5f, 5 }, { 3.5f, 10 } });
              p.addPath (lines ({ { 9.5f, 0 }, { 14.5f, 5 }, { 9.5f, 10 } }));
              return p;
          } },
        { "@stop", [] { return rectangle (5.5f, 1.5f, 7.0f, 7.0f); } },
        { "@box", [] { return rectangle (6.0f, 2.5f, 6.0f, 6.0f); } },
        { "@chamber", chamber },
        { "@plate", plate },
    };
    return icons;
}

// The echo's stereo modes as five repeats, each smaller than the one before.
const std::map<juce::String, std::array<float, 5>>& dotIcons()
{
    // Each number is a dot's relative height, from 0 for the top to 1 for the bottom, in order
    // from left to right.
    static const std::map<juce::String, std::array<float, 5>> icons {
        { "@ping", { 0.1f, 0.9f, 0.1f, 0.9f, 0.1f } },
        { "@auto", { 0.5f, 0.1f, 0.5f, 0.9f, 0.5f } },
        { "@mono", { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
    };
    return icons;
}
} // namespace

// The "@" is part of the key, so a name without it is not found.
bool isSwitchIcon (const juce::String& name)
{
    return strokedIcons().count (name) > 0 || dotIcons().count (name) > 0;
}

void drawSwitchIcon (juce::Graphics& g, const juce::String& name, juce::Point<float> origin)
{
    if (auto dots = dotIcons().find (name); dots != dotIcons().end())
    {
        const float diameters[5] { 3.2f, 2.8f, 2.4f, 2.0f, 1.6f };
        for (int k = 0; k < 5; ++k)
        {
            // The centres run from x = 1.5 to 16.5. Heights are stretched to 12 around the middle
            // of the box: 0.5 gives y = 5, while 0.1 and 0.9 give 0.2 and 9.8.
            const juce::Point<float> centre { origin.x + 1.5f + 3.75f * (float) k, origin.y - 1.0f + 12.0f * dots->second[(size_t) k] };
            g.fillEllipse (juce::Rectangle<float> (diameters[k], diameters[k]).withCentre (centre));
        }
        return;
    }
    if (auto stroked = strokedIcons().find (name); stroked != strokedIcons().end())
    {
        auto path = stroked->second();
        // The path is this call's own, so moving it does not affect the next drawing.
        path.applyTransform (juce::AffineTransform::translation (origin));
        g.strokePath (path, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}
} // namespace pln::ui
