/*
 * Shows the engine's recent tide, target and gate as a round picture. A 30 Hz timer copies new
 * frames into a ring buffer, eases the gate value and asks for a repaint when something changed.
 * Painting reads only that buffer and the eased gate, placing the newest frame at three quarters
 * of the width and older ones to its left. Because timer and painting share the message thread,
 * the ring needs no lock.
 */
#include "sollweir/TideView.h"

#include <cmath>
#include <vector>

namespace
{
// Rounds halves to even.
int roundEven (float value)
{
    // Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return (int) std::nearbyint (value);
}

// Fills dots on a rotated screen: one per screen point inside the box (left and top edges
// inclusive), each sized by the density there, as a stencil print does.
template <typename Density>
void halftone (juce::Graphics& g, juce::Point<float> centre, float pitch, float angle, juce::Rectangle<float> box,
               Density density, float dotFactor)
{
    const float extent = std::hypot (box.getWidth(), box.getHeight());
    // Half the diagonal plus one pitch covers the box at any angle, provided centre is the middle
    // of the box. For 194 x 194 at pitch 4.4 this gives 33, so 67 x 67 points are tried.
    const int reach = (int) std::ceil ((extent / 2.0f + pitch) / pitch);
    const float cosine = std::cos (angle), sine = std::sin (angle);
    for (int i = -reach; i <= reach; ++i)
    {
        for (int j = -reach; j <= reach; ++j)
        {
            const float u = (float) j * pitch, v = (float) i * pitch;
            const juce::Point<float> dot (centre.x + u * cosine - v * sine, centre.y + u * sine + v * cosine);
            if (dot.x < box.getX() || dot.y < box.getY() || dot.x >= box.getRight() || dot.y >= box.getBottom())
                continue;
            const float d = density (dot);
            if (d <= 0.02f)
                continue;
            // The square root makes a dot's area, not its radius, follow the density: 0.25 gives
            // half the full radius, which is dotFactor.
            const float radius = dotFactor * std::sqrt (std::min (d, 1.0f));
            g.fillEllipse (dot.x - radius, dot.y - radius, 2.0f * radius, 2.0f * radius);
        }
    }
}

juce::Path dashed (const juce::Path& path, float thickness, juce::PathStrokeType::JointStyle joints,
                   juce::PathStrokeType::EndCapStyle ends, std::initializer_list<float> dashes)
{
    // The lengths alternate dash and gap, so their number must be even. The result is an outline
    // to be filled, not stroked again.
    juce::Path outline;
    const std::vector<float> lengths (dashes);
    juce::PathStrokeType (thickness, joints, ends).createDashedStroke (outline, path, lengths.data(), (int) lengths.size());
    return outline;
}
} // namespace

TideView::TideView (const slw::theme::Riso& t, slw::Engine* e) : theme (t), engine (e)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    startTimerHz (30);
}

TideView::~TideView()
{
    stopTimer();
}

void TideView::resized()
{
    // The 3 px margin leaves room for the rim's offset pink layer; tiny views get an empty area
    // instead of a negative one.
    area = { 3.0f, 3.0f, std::max (0.0f, (float) getWidth() - 6.0f), std::max (0.0f, (float) getHeight() - 6.0f) };
}

void TideView::timerCallback()
{
    slw::Engine::Frame buffer[256];
    // Without an engine, or without new frames, takeFrames still runs with n = 0 so that the glow
    // can finish easing.
    const int n = engine != nullptr ? engine->readFrames (buffer, 256) : 0;
    takeFrames (buffer, n);
}

bool TideView::takeFrames (const slw::Engine::Frame* frames, int n)
{
    for (int i = 0; i < n; ++i)
    {
        // Advancing before writing keeps newest on the latest frame; once the ring is full, each
        // write replaces the oldest.
        newest = (newest + 1) % historySize;
        history[(size_t) newest] = frames[i];
        count = std::min (count + 1, historySize);
    }
    const float gate = history[(size_t) newest].gate;
    // Each call closes 40 % of the gap, however many frames came. After a jump from 0 to 1 the
    // values are 0.4, 0.64, 0.784, and the 13th call falls within the 0.002 limit below.
    easedGate += (gate - easedGate) * 0.4f;

    // Once the glow has settled an idle engine costs no painting.
    const bool changed = n > 0 || std::abs (gate - easedGate) > 0.002f;
    if (changed)
        repaint();
    return changed;
}

const slw::Engine::Frame& TideView::frameOfAge (int age) const noexcept
{
    // The remainder of a negative number is negative in C++, hence the second wrap: newest 2 and
    // age 5 give -3, then slot 397.
    return history[(size_t) (((newest - age) % historySize + historySize) % historySize)];
}

void TideView::paint (juce::Graphics& g)
{
    const float r = area.getWidth() / 2.0f;
    const auto centre = area.getCentre();
    const float cx = centre.x, cy = centre.y;
    const float nowX = cx + r / 2.0f;
    // A full history spans exactly from the left edge to nowX. With r = 97 one frame is about 0.36
    // px wide.
    const float step = (nowX - area.getX()) / (float) (historySize - 1);
    // At least two points are needed for a line; before two frames have arrived, the missing ones
    // are read from the ring's initial values.
    const int m = count >= 3 ? count : 2;

    const auto x = [nowX, step] (int age) { return nowX - (float) age * step; };
    const auto y = [cy, r] (float value)
    {
        const float c = juce::jlimit (-1.0f, 1.0f, value);
        const float sign = c > 0.0f ? 1.0f : (c < 0.0f ? -1.0f : 0.0f);
        // The exponent 0.6 enlarges small movements: 0.1 is drawn at about 0.25 of the full swing
        // of 0.62 r. The sign is handled apart because pow of a negative base with a fractional
        // exponent is not a number.
        return cy - 0.62f * r * sign * std::pow (std::abs (c), 0.6f);
    };
    const auto tideY = [this, &y] (int age) { return y (frameOfAge (age).tide); };
    const auto targetY = [this, &y] (int age) { return y (frameOfAge (age).target); };

    {
        // The disc clip ends with this block, so the rim drawn after it is not cut.
        const juce::Graphics::ScopedSaveState saved (g);
        juce::Path disc;
        disc.addEllipse (area);
        g.reduceClipRegion (disc);

        // Paper with a vignette towards the rim.
        g.setColour (theme.paper);
        g.fillEllipse (area);
        juce::ColourGradient vignette (theme.paper.withAlpha (0.0f), cx, cy, theme.paperDeep, cx + r, cy, true);
        vignette.addColour (0.72, theme.paper.withAlpha (0.0f));
        g.setGradientFill (vignette);
        g.fillEllipse (area);

        // The tide line enters flat from the left and leaves flat to the right at the present value.
        juce::Path tideLine;
        // Starting 2 px outside the disc hides the rounded line end. While the history is short,
        // the oldest height is held flat up to the oldest frame.
        tideLine.startNewSubPath (std::min (area.getX() - 2.0f, x (m - 1)), tideY (m - 1));
        if (x (m - 1) > area.getX())
            tideLine.lineTo (x (m - 1), tideY (m - 1));
        for (int age = m - 2; age >= 0; --age)
            tideLine.lineTo (x (age), tideY (age));
        tideLine.lineTo (area.getRight() + 2.0f, tideY (0));

        // The water's surface, one height per pixel column.
        std::vector<float> surface ((size_t) (roundEven (area.getWidth()) + 8));
        for (size_t c = 0; c < surface.size(); ++c)
        {
            const float columnX = area.getX() + (float) c;
            // For an empty area step is 0, but nowX is then the left edge, so every column takes
            // this branch and the division is not reached.
            if (columnX >= nowX)
                surface[c] = tideY (0);
            else
                surface[c] = tideY (std::min (roundEven ((nowX - columnX) / step), m - 1));
        }

        // Water: lighter at the surface, darker towards the bottom.
        const float bottom = area.getBottom();
        g.setColour (theme.blue.withAlpha ((juce::uint8) 0xcc));
        // The screen is fixed to the disc's centre, so the dots stay put and only change size as
        // the water moves. Density runs from 0.34 at the surface to 0.76 at the bottom, where the
        // radius of 2.15 stays just under half the pitch.
        halftone (g, centre, 4.4f, 0.26f, area, [&] (juce::Point<float> dot)
        {
            const int column = juce::jlimit (0, (int) surface.size() - 1, roundEven (dot.x - area.getX()));
            const float h = surface[(size_t) column];
            if (dot.y < h)
                return 0.0f;
            return 0.34f + 0.42f * std::min (1.0f, (dot.y - h) / std::max (1.0f, bottom - h));
        }, 2.2f * 1.12f);

        // The rest line.
        juce::Path rest;
        rest.startNewSubPath (area.getX(), cy);
        rest.lineTo (area.getRight(), cy);
        g.setColour (theme.ink.withAlpha ((juce::uint8) 0x47));
        g.fillPath (dashed (rest, 1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt, { 5.0f, 4.0f }));

        g.setColour (theme.blue);
        g.strokePath (tideLine, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // The glow around the present point swells as the gate opens.
        const float open = juce::jlimit (0.0f, 1.0f, easedGate);
        // With r = 97 the radius grows from 14 px closed to about 60.6 px open, while the density
        // at the centre rises from 0.1 to 0.8.
        const float radius = 14.0f + 0.48f * r * open;
        const auto glowCentre = juce::Point<float> (nowX, tideY (0)) + theme.misregister;
        g.setColour (theme.pink.withAlpha ((juce::uint8) 0xc7));
        halftone (g, glowCentre, 4.0f, 1.31f,
                  juce::Rectangle<float> (glowCentre - juce::Point<float> (radius, radius), glowCentre + juce::Point<float> (radius, radius)),
                  [&] (juce::Point<float> dot)
                  {
                      const float e = dot.getDistanceFrom (glowCentre) / radius;
                      return e >= 1.0f ? 0.0f : (1.0f - e * e) * (0.1f + 0.7f * open);
                  },
                  2.0f * 1.12f);

        // The target as a staircase: a riser wherever it jumps by more than half a pixel.
        juce::Path staircase;
        float height = targetY (m - 1);
        staircase.startNewSubPath (x (m - 1), height);
        for (int age = m - 2; age >= 0; --age)
        {
            const float next = targetY (age);
            // The comparison is with the previous frame only, so a slow drift of 0.4 px per frame
            // stays a slope and gets no risers.
            if (std::abs (next - height) > 0.5f)
                staircase.lineTo (x (age), height);
            staircase.lineTo (x (age), next);
            height = next;
        }
        g.setColour (theme.ink.withAlpha ((juce::uint8) 0x8c));
        g.fillPath (dashed (staircase, 1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt, { 1.6f, 3.0f }));

        const juce::Point<float> target (nowX, targetY (0));
        // The wider paper disc separates the dot from the lines beneath it.
        g.setColour (theme.paper);
        g.fillEllipse (target.x - 6.0f, target.y - 6.0f, 12.0f, 12.0f);
        g.setColour (theme.ink.withAlpha ((juce::uint8) 0xe6));
        g.fillEllipse (target.x - 4.0f, target.y - 4.0f, 8.0f, 8.0f);
    }

    // The rim, its pink layer printed off register.
    const juce::Rectangle<float> ring (area.getX() + 0.75f, area.getY() + 0.75f, std::max (0.0f, area.getWidth() - 1.5f),
                                       std::max (0.0f, area.getHeight() - 1.5f));
    // Pink goes first so that the ink ring covers it where they overlap.
    g.setColour (theme.pink.withAlpha ((juce::uint8) 0x8c));
    g.drawEllipse (ring + theme.misregister, 1.2f);
    g.setColour (theme.ink.withAlpha ((juce::uint8) 0xe0));
    g.drawEllipse (ring, 1.6f);
}
