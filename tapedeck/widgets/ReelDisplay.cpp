/*
 * Animates and draws the transport from three eased values: activity, reel angle and cents. Each
 * timer tick calls advance, which updates them in that order, because the turning depends on the
 * new activity, and then asks for a repaint. Painting reads the values without changing them and
 * layers the picture from back to front: well, tape, head block, reels, text.
 */
#include "tapedeck/widgets/ReelDisplay.h"

#include "tapedeck/widgets/ColourShades.h"
#include "tapedeck/widgets/DrawPanel.h"
#include "tapedeck/widgets/Fonts.h"
#include "tapedeck/widgets/Palette.h"

#include <cmath>

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

const juce::Colour tapeBrown { 0xff3d3026 };
const juce::Colour windingLine { 0xff57463a };
const juce::Colour flangeTint { 0xc7b9b2a3 };
const juce::Colour rimLine { 0xff6f675b };
const juce::Colour headMetal { 0xff8f877a };

// Angle zero points straight up and grows clockwise: the sine drives x and the cosine is
// subtracted because y grows downward. A quarter turn lands to the right of the centre.
juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

void fillCircle (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
}

void drawCircle (juce::Graphics& g, juce::Point<float> centre, float radius, float thickness)
{
    g.drawEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius, thickness);
}

// One reel: the tape pack (proportion p of the radius), its windings, the flange with three
// windows, the rim and the hub with its keys, all turned by angle a.
void drawReel (juce::Graphics& g, juce::Point<float> c, float r, float p, float a)
{
    g.setColour (tapeBrown);
    fillCircle (g, c, p * r);

    g.setColour (windingLine);
    for (int k = 0;; ++k)
    {
        // Rings stand 0.07 of the radius apart, from 0.32 up to the edge of the pack. A pack of
        // 0.86 shows eight, the last at 0.81; one of 0.58 shows four. With a zero radius the test
        // fails at once, so the loop still ends.
        const float winding = (0.32f + 0.07f * (float) k) * r;
        if (! (winding < p * r))
            break;
        drawCircle (g, c, winding, 0.5f);
    }

    juce::Path flange;
    flange.addEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    const float windowRadius = 0.86f * r;
    for (int k = 0; k < 3; ++k)
    {
        const float from = a + (float) k * twoPi / 3.0f;
        // A third of a turn is about 2.09 radians and a window covers 1.5 of it, which leaves a
        // spoke of about 0.59 between neighbours.
        flange.addPieSegment (c.x - windowRadius, c.y - windowRadius, 2.0f * windowRadius, 2.0f * windowRadius,
                              from + 0.25f, from + 1.75f, 0.42f);
    }
    // Even-odd filling turns the windows inside the disc into holes, through which the pack and
    // its windings show.
    flange.setUsingNonZeroWinding (false);
    g.setColour (flangeTint);
    g.fillPath (flange);

    g.setColour (rimLine);
    drawCircle (g, c, r, 1.2f);

    g.setColour (palette::cream);
    fillCircle (g, c, 0.2f * r);

    g.setColour (palette::ink);
    for (int k = 0; k < 3; ++k)
    {
        const float keyAngle = a + (float) k * twoPi / 3.0f;
        g.drawLine (juce::Line<float> (polar (c, 0.06f * r, keyAngle), polar (c, 0.19f * r, keyAngle)), 1.6f);
    }
}

} // namespace

ReelDisplay::ReelDisplay (juce::Colour accent) : colour (accent) {}

juce::String ReelDisplay::speedText (float cents)
{
    const float shown = cents + 0.0f; // a negative zero reads as "+0.0"
    // A negative number brings its own minus sign, so no prefix is added for it.
    return (shown >= 0.0f ? "+" : "") + juce::String (shown, 1) + juce::String::fromUTF8 (" \xc2\xa2");
}

void ReelDisplay::advance (float tapeSpeed, bool tapeActive)
{
    // Covers a twelfth of the remaining distance per tick, so the reels coast to a stop: from 1
    // the activity falls to 0.917, then 0.840.
    activity += ((tapeActive ? 1.0f : 0.0f) - activity) * 0.0833333358f;

    // 0.45 turns a second at nominal speed, 40 % more per percent of speed; backwards below 0.975.
    angle = std::fmod (angle + ((tapeSpeed - 1.0f) * 40.0f + 1.0f) * 0.0942477882f * activity, 37.6991119f);

    // The logarithm needs a positive speed, so zero or less aims at 0 cents. A speed of 1.01 aims
    // at about 17.2, and the first tick from rest shows a fifth of that, 3.4.
    const float target = tapeSpeed > 0.0f ? 1200.0f * std::log2 (tapeSpeed) : 0.0f;
    cents += (target - cents) * 0.200000018f;

    repaint();
}

void ReelDisplay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    drawDisplayWell (g, w, h);

    // The tighter dimension decides: at 300 x 150 the radius is min(45, 55.5) = 45.
    const float r = juce::jmin (0.15f * w, 0.37f * h);
    const juce::Point<float> left { 0.26f * w, r + 9.0f };
    const juce::Point<float> right { 0.74f * w, r + 9.0f };

    juce::Path tape;
    // The tape leaves at the bottom of each pack, so 0.86 and 0.58 here must match the proportions
    // passed to drawReel. The reels are drawn later and cover its ends.
    tape.startNewSubPath (left.x, left.y + 0.86f * r);
    tape.lineTo (0.5f * w - 28.0f, h - 27.0f);
    tape.lineTo (0.5f * w + 28.0f, h - 27.0f);
    tape.lineTo (right.x, right.y + 0.58f * r);
    g.setColour (tapeBrown);
    g.strokePath (tape, juce::PathStrokeType (2.2f));

    g.setColour (headMetal);
    g.fillRoundedRectangle (0.5f * w - 22.0f, h - 26.0f, 44.0f, 16.0f, 3.0f);
    g.setColour (palette::ink.withAlpha ((juce::uint8) 0x99));
    // Gaps 6 pixels wide at a pitch of 12, symmetric about the middle: -15 to -9, -3 to 3 and 9 to
    // 15.
    for (const float gapX : { -15.0f, -3.0f, 9.0f })
        g.fillRect (0.5f * w + gapX, h - 23.0f, 6.0f, 9.0f);

    drawReel (g, left, r, 0.86f, angle);
    // The emptier reel turns faster for the same tape speed: 0.86 / 0.58.
    drawReel (g, right, r, 0.58f, angle * 1.4827586f);

    const int width = getWidth();
    const int height = getHeight();

    g.setFont (uiFont (10.5f, true));
    g.setColour (palette::inkSoft);
    g.drawText (caption,
                juce::Rectangle<int> (10, 6, juce::jmax (width - 20, 0), juce::jmax (height - 12, 0)).removeFromBottom (14),
                juce::Justification::bottomLeft, false);

    g.setFont (uiFont (12.0f, true));
    // The colour follows the eased activity, so it changes on the eighth tick after a full stop,
    // not at once.
    g.setColour (activity > 0.5f ? fiveSixthsShade (colour) : palette::inkSoft);
    g.drawText (speedText (cents),
                juce::Rectangle<int> (10, 5, juce::jmax (width - 20, 0), juce::jmax (height - 10, 0)).removeFromBottom (16),
                juce::Justification::bottomRight, false);
}
