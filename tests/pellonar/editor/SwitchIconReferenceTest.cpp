// Every switch icon, drawn three times enlarged, against the reference sheet kept beside this
// file and against the icons drawn here from their point lists: a wrong stroke, size or position
// in an icon shows as pixels that moved.
#include "pellonar/editor/SwitchIcons.h"
#include "pellonar/editor/Theme.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

namespace
{
// One icon's square in the sheet, in pixels. At scale 3 it is 30 units wide, so an 18 x 10 box
// placed at (6, 10) covers pixels 18 to 72 across and 30 to 60 down, with room around it for
// strokes that overhang the box.
constexpr int kCell = 90;
constexpr float kScale = 3.0f;

// The order fixes each icon's column in both drawn sheets and in the stored picture, so a name
// inserted or moved shifts the ones after it. The kinds must supply 23 names for the two added
// here to make the 25 the tests demand.
juce::StringArray iconNames()
{
    juce::StringArray names;
    for (int m = 0; m < 8; ++m)
        names.addArray (pln::ui::kindIcons (m));
    names.addArray ({ "@swing", "@ramp" });
    return names;
}

// The icons side by side in ink on the cap colour, as a switch draws them.
juce::Image iconSheet (const juce::StringArray& names)
{
    juce::Image sheet (juce::Image::ARGB, kCell * names.size(), kCell, true);
    juce::Graphics g (sheet);
    g.fillAll (pln::theme::desk::cap);
    g.setColour (pln::theme::desk::ink);

    for (int i = 0; i < names.size(); ++i)
    {
        // Puts the transform back after each icon. addTransform combines with the one in force, so
        // without this the scales and shifts would pile up.
        juce::Graphics::ScopedSaveState state (g);
        // Scaling comes first, so the shift is in sheet pixels: for icon 2, the point (6, 10)
        // becomes (18, 30) and then (198, 30).
        g.addTransform (juce::AffineTransform::scale (kScale).translated ((float) (kCell * i), 0.0f));
        pln::ui::drawSwitchIcon (g, names[i], { 6.0f, 10.0f });
    }

    return sheet;
}

// The icons written out as their paths in an 18 x 10 box (y down): one path each, stroked 1.4 wide
// with round joints and ends, except the three dot rows, which are filled circles.
juce::Path iconPath (const juce::String& name, bool& filled)
{
    constexpr float pi = juce::MathConstants<float>::pi;
    juce::Path p;
    // Cleared here for the caller, so a branch touches it only when its shape is filled, which
    // dots does. A name that matches no branch comes back as an empty path.
    filled = false;

    // Draws a curve as 36 straight pieces, each half a unit wide. startY must equal y (0), because
    // the loop begins at k = 1: @swing passes 10, as 5 - 5 sin (-pi / 2) is 10.
    auto sampled = [&p] (float startY, auto y) {
        p.startNewSubPath (0.0f, startY);
        for (int k = 1; k <= 36; ++k)
        {
            const float t = (float) k / 36.0f;
            p.lineTo (18.0f * t, y (t));
        }
    };
    // Begins a new subpath each time, so separate strokes stay unconnected, and leaves the pen on
    // the last point, from which a following quadraticTo or lineTo goes on. The list needs at
    // least one point.
    auto polyline = [&p] (std::initializer_list<juce::Point<float>> points) {
        auto it = points.begin();
        p.startNewSubPath (*it);
        for (++it; it != points.end(); ++it)
            p.lineTo (*it);
    };
    // Five circles of shrinking size with centres 3.75 apart, from x = 1.5 to 16.5. Levels of 0.1,
    // 0.5 and 0.9 put a centre at y = 0.2, 5 and 9.8.
    auto dots = [&p, &filled] (std::array<float, 5> levels) {
        filled = true;
        const float diameters[] = { 3.2f, 2.8f, 2.4f, 2.0f, 1.6f };
        for (int k = 0; k < 5; ++k)
        {
            const float d = diameters[k];
            // addEllipse takes the top left corner, hence half the diameter off each centre.
            p.addEllipse (1.5f + 3.75f * (float) k - d / 2.0f, -1.0f + 12.0f * levels[(size_t) k] - d / 2.0f, d, d);
        }
    };

    if (name == "@new")
        polyline ({ { 0, 5 }, { 18, 5 } });
    else if (name == "@old")
        sampled (5.0f, [pi] (float t) { return 5.0f - 2.2f * std::sin (3.0f * pi * t); });
    else if (name == "@worn")
    {
        // One wave with two stretches left out. The pieces share the same y, so they would line up
        // if joined; the middle one runs from x = 7.56 to 11.16.
        for (auto [from, to] : { std::pair { 0.0f, 0.30f }, { 0.42f, 0.62f }, { 0.75f, 1.0f } })
        {
            auto y = [] (float t) { return 5.0f - 3.2f * std::sin (9.0f * t); };
            p.startNewSubPath (18.0f * from, y (from));
            for (int k = 1; k <= 8; ++k)
            {
                const float t = from + (to - from) * (float) k / 8.0f;
                p.lineTo (18.0f * t, y (t));
            }
        }
    }
    else if (name == "@opto")
    {
        p.addEllipse (6.0f, 2.0f, 6.0f, 6.0f);
        for (int k = 0; k < 8; ++k)
        {
            // A ray every 45 degrees around (9, 5), starting 4.6 out so that it stays clear of the
            // circle of radius 3.
            const float a = (float) k * pi / 4.0f;
            p.startNewSubPath (9.0f + 4.6f * std::cos (a), 5.0f + 4.6f * std::sin (a));
            p.lineTo (9.0f + 6.6f * std::cos (a), 5.0f + 6.6f * std::sin (a));
        }
    }
    else if (name == "@fet")
    {
        p.startNewSubPath (4.5f, 5.5f);
        p.lineTo (4.5f, 3.0f);
        p.quadraticTo (4.5f, -0.5f, 9.0f, -0.5f);
        p.quadraticTo (13.5f, -0.5f, 13.5f, 3.0f);
        p.lineTo (13.5f, 5.5f);
        // Closing the path draws the body's bottom edge at y = 5.5, where the three legs begin.
        p.closeSubPath();
        for (float x : { 6.4f, 9.0f, 11.6f })
            polyline ({ { x, 5.5f }, { x, 10.5f } });
    }
    else if (name == "@tube")
    {
        p.startNewSubPath (5.5f, 8.0f);
        p.lineTo (5.5f, 2.0f);
        p.quadraticTo (5.5f, -1.5f, 9.0f, -1.5f);
        p.quadraticTo (12.5f, -1.5f, 12.5f, 2.0f);
        p.lineTo (12.5f, 8.0f);
        polyline ({ { 4, 8 }, { 14, 8 } });
        polyline ({ { 7.5f, 8 }, { 7.5f, 10.5f } });
        polyline ({ { 10.5f, 8 }, { 10.5f, 10.5f } });
        polyline ({ { 7.5f, 5.5f }, { 7.5f, 3.5f }, { 10.5f, 3.5f }, { 10.5f, 5.5f } });
    }
    else if (name == "@low")
    {
        polyline ({ { 0, 2.5f }, { 8.1f, 2.5f } });
        // Carries on from the polyline's end at (8.1, 2.5). A new subpath here would lose the
        // round joint between line and bend.
        p.quadraticTo (11.16f, 0.5f, 12.6f, 5.0f);
        p.lineTo (18.0f, 10.0f);
    }
    else if (name == "@high")
    {
        // @low mirrored about x = 9: each x becomes 18 - x, so 8.1 turns into 9.9 and 12.6 into
        // 5.4.
        polyline ({ { 18, 2.5f }, { 9.9f, 2.5f } });
        p.quadraticTo (6.84f, 0.5f, 5.4f, 5.0f);
        p.lineTo (0.0f, 10.0f);
    }
    else if (name == "@band")
    {
        p.startNewSubPath (0.0f, 10.0f);
        p.quadraticTo (6.3f, 10.0f, 7.0f, 2.0f);
        p.quadraticTo (9.0f, -1.0f, 11.0f, 2.0f);
        p.quadraticTo (11.7f, 10.0f, 18.0f, 10.0f);
    }
    else if (name == "@phase")
    {
        polyline ({ { 0, 2 }, { 1.62f, 2 } });
        // The control point at y = 14 is not on the curve. Halfway along, y is 0.25 * 2 + 0.5 * 14
        // + 0.25 * 2 = 8, so the dip stays inside the box.
        p.quadraticTo (4.5f, 14.0f, 7.38f, 2.0f);
        p.lineTo (10.62f, 2.0f);
        p.quadraticTo (13.5f, 14.0f, 16.38f, 2.0f);
        p.lineTo (18.0f, 2.0f);
    }
    else if (name == "@flange")
        polyline ({ { 0, 2 }, { 0.9f, 2 }, { 2.25f, 10 }, { 3.6f, 2 }, { 5.4f, 2 }, { 6.75f, 10 }, { 8.1f, 2 }, { 9.9f, 2 },
                    { 11.25f, 10 }, { 12.6f, 2 }, { 14.4f, 2 }, { 15.75f, 10 }, { 17.1f, 2 }, { 18, 2 } });
    else if (name == "@slow")
        polyline ({ { 6.5f, 0 }, { 11.5f, 5 }, { 6.5f, 10 } });
    else if (name == "@fast")
    {
        polyline ({ { 3.5f, 0 }, { 8.5f, 5 }, { 3.5f, 10 } });
        polyline ({ { 9.5f, 0 }, { 14.5f, 5 }, { 9.5f, 10 } });
    }
    else if (name == "@stop")
        p.addRectangle (5.5f, 1.5f, 7.0f, 7.0f);
    else if (name == "@ping")
        dots ({ 0.1f, 0.9f, 0.1f, 0.9f, 0.1f });
    else if (name == "@auto")
        dots ({ 0.5f, 0.1f, 0.5f, 0.9f, 0.5f });
    else if (name == "@mono")
        dots ({ 0.5f, 0.5f, 0.5f, 0.5f, 0.5f });
    else if (name == "@box")
        p.addRectangle (6.0f, 2.5f, 6.0f, 6.0f);
    else if (name == "@chamber")
    {
        p.startNewSubPath (2.0f, 10.5f);
        p.lineTo (2.0f, 3.5f);
        p.quadraticTo (2.0f, -1.0f, 9.0f, -1.0f);
        p.quadraticTo (16.0f, -1.0f, 16.0f, 3.5f);
        p.lineTo (16.0f, 10.5f);
        p.closeSubPath();
    }
    else if (name == "@plate")
    {
        p.addRectangle (1.0f, 6.5f, 16.0f, 2.5f);
        polyline ({ { 3, -0.5f }, { 3, 6.5f } });
        polyline ({ { 15, -0.5f }, { 15, 6.5f } });
    }
    else if (name == "@sine")
        sampled (5.0f, [pi] (float t) { return 5.0f - 5.0f * std::sin (2.0f * pi * t); });
    else if (name == "@swing")
        sampled (10.0f, [pi] (float t) { return 5.0f - 5.0f * std::sin (2.0f * pi * t - pi / 2.0f); });
    else if (name == "@ramp")
        polyline ({ { 0, 10 }, { 9, 0 }, { 9, 10 }, { 18, 0 }, { 18, 10 } });
    else if (name == "@square")
        polyline ({ { 0, 10 }, { 0, 0 }, { 9, 0 }, { 9, 10 }, { 18, 10 }, { 18, 0 } });
    else if (name == "@random")
    {
        // Five held levels, each 3.6 wide. The path starts at 5.5 because that is the first level
        // (10 * 0.55), which avoids a vertical stroke at the left edge; at x = 3.6 it jumps from
        // 5.5 to 1.
        const float levels[] = { 0.55f, 0.1f, 0.9f, 0.35f, 0.7f };
        p.startNewSubPath (0.0f, 5.5f);
        for (int k = 0; k < 5; ++k)
        {
            p.lineTo (3.6f * (float) k, 10.0f * levels[k]);
            p.lineTo (3.6f * (float) (k + 1), 10.0f * levels[k]);
        }
    }

    return p;
}

// The same sheet as iconSheet, drawn from the paths above.
juce::Image writtenOutSheet (const juce::StringArray& names)
{
    juce::Image sheet (juce::Image::ARGB, kCell * names.size(), kCell, true);
    juce::Graphics g (sheet);
    g.fillAll (pln::theme::desk::cap);
    g.setColour (pln::theme::desk::ink);

    for (int i = 0; i < names.size(); ++i)
    {
        bool filled = false;
        const auto path = iconPath (names[i], filled);
        juce::Graphics::ScopedSaveState state (g);
        // Must place icons exactly as iconSheet does, with the origin folded in: (0, 0) of icon 2
        // goes to (6, 10), (18, 30) and then (198, 30). A layout change in one sheet alone makes
        // the icons differ.
        g.addTransform (juce::AffineTransform::translation (6.0f, 10.0f).scaled (kScale).translated ((float) (kCell * i), 0.0f));
        // @stop and @box leave filled false, so they are outlines. The stroke scales with the path
        // and comes out 4.2 pixels wide.
        if (filled)
            g.fillPath (path);
        else
            g.strokePath (path, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    return sheet;
}

// Takes the worst channel, so a shift in one colour is not averaged away. The 8-bit values become
// int before the subtraction, so 10 against 30 gives -20 and then 20.
int largestChannelDifference (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
}
} // namespace

TEST (SwitchIconReference, EveryIconMatchesItsReferencePicture)
{
    const auto names = iconNames();
    ASSERT_EQ (names.size(), 25);
    const auto actual = iconSheet (names);
    // Saved before the reference is loaded, so there is a picture to look at even when an
    // assertion below ends the test.
    cskl::test::savePng (actual, "pellonar-switch-icons-reference-check");

    const auto referenceFile = juce::File (PELLONAR_EDITOR_REFERENCE_DIR).getChildFile ("switch-icons.png");
    const auto reference = juce::ImageFileFormat::loadFrom (referenceFile);
    ASSERT_TRUE (reference.isValid()) << referenceFile.getFullPathName();
    // Both sheets must be 2250 x 90. Reads outside an image give transparent black, which would be
    // counted as moved pixels.
    ASSERT_EQ (reference.getWidth(), actual.getWidth());
    ASSERT_EQ (reference.getHeight(), actual.getHeight());

    // Anti-aliasing may differ by a few levels between builds; a moved edge differs by far more.
    constexpr int tolerance = 24;

    // Counted per column so that a failure names its icon: icon 3 covers x = 270 to 359.
    for (int i = 0; i < names.size(); ++i)
    {
        int differing = 0;
        for (int y = 0; y < kCell; ++y)
            for (int x = kCell * i; x < kCell * (i + 1); ++x)
                differing += largestChannelDifference (actual.getPixelAt (x, y), reference.getPixelAt (x, y)) > tolerance ? 1 : 0;
        EXPECT_EQ (differing, 0) << names[i] << " (icon " << i << ")";
    }
}

// Needs no stored picture, so replacing the reference sheet cannot hide a changed shape from this
// test.
TEST (SwitchIconReference, EveryIconIsDrawnFromItsPointList)
{
    const auto names = iconNames();
    const auto actual = iconSheet (names);
    const auto written = writtenOutSheet (names);
    cskl::test::savePng (written, "pellonar-switch-icons-written-out");

    for (int i = 0; i < names.size(); ++i)
    {
        int differing = 0, worst = 0;
        for (int y = 0; y < kCell; ++y)
            for (int x = kCell * i; x < kCell * (i + 1); ++x)
            {
                const int d = largestChannelDifference (actual.getPixelAt (x, y), written.getPixelAt (x, y));
                // Goes into the message only; the count decides the result. It helps tell a slight
                // excess from a stroke in the wrong place.
                worst = std::max (worst, d);
                differing += d > 24 ? 1 : 0;
            }
        EXPECT_EQ (differing, 0) << names[i] << " (icon " << i << "), worst difference " << worst;
    }
}
