/*
 * Shows the two tapes' current delays as pointers on a 0 to 60 ms ruler, with numeric readouts
 * above it. The owner calls follow repeatedly with both delays; that updates each head's value and
 * its recent low and high, then asks for a repaint. paint only reads this state, mapping
 * milliseconds to pixels through one shared function, so ticks, range bars and pointers line up.
 */
#include "tapedeck/widgets/OffsetDisplay.h"

#include "tapedeck/widgets/ColourShades.h"
#include "tapedeck/widgets/DrawPanel.h"
#include "tapedeck/widgets/Fonts.h"
#include "tapedeck/widgets/Palette.h"

#include <cmath>

namespace
{
constexpr float rulerMs = 60.0f;
} // namespace

juce::String OffsetDisplay::readoutText (char letter, const Head& head)
{
    // Gives "R 12.3 ms" for a running head and "R muted" for an inactive one.
    return juce::String::charToString (letter) + (head.active ? " " + juce::String (head.ms, 1) + " ms" : juce::String (" muted"));
}

void OffsetDisplay::Head::follow (float delayMs, bool isActive)
{
    ms = delayMs;
    active = isActive;
    // The low end drops to a smaller delay at once but rises only 4 % of the way per call; the
    // high end mirrors this, so low <= ms <= high holds after each call. From 10 and 10, a delay
    // of 20 gives 10.4 and 20; a return to 10 then gives 10 and 19.6. The fade counts calls, not
    // time: about 17 of them halve a gap.
    lowMs = juce::jmin (lowMs + (delayMs - lowMs) * 0.04f, delayMs);
    highMs = juce::jmax (highMs + (delayMs - highMs) * 0.04f, delayMs);
}

void OffsetDisplay::follow (float delayMsL, bool activeL, float delayMsR, bool activeR)
{
    headL.follow (delayMsL, activeL);
    headR.follow (delayMsR, activeR);
    repaint();
}

void OffsetDisplay::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    const auto w = (float) width;
    const auto h = (float) height;

    drawDisplayWell (g, w, h);

    const juce::Rectangle<int> content (14, 7, juce::jmax (width - 28, 0), juce::jmax (height - 14, 0));
    // At 420 x 70 the content is 392 wide from x = 14, the strip ends at y = 21 and the axis lies
    // at 38, so the tick labels at 51 to 62 just fit above the lower edge at 63.
    const auto titleStrip = content.withHeight (juce::jmin (14, content.getHeight()));

    g.setFont (uiFont (10.5f, true));
    g.setColour (palette::inkSoft);
    g.drawText ("TAPE OFFSET", titleStrip, juce::Justification::centredLeft, false);

    const auto readoutFont = uiFont (12.0f, true);
    g.setFont (readoutFont);
    const auto textR = readoutText ('R', headR);
    g.setColour (headR.active ? fiveSixthsShade (palette::accentR) : palette::inkSoft);
    g.drawText (textR, titleStrip, juce::Justification::centredRight, false);

    // Tape L's readout ends 12 pixels before Tape R's.
    const int widthR = (int) std::ceil (readoutFont.getStringWidthFloat (textR));
    g.setColour (headL.active ? fiveSixthsShade (palette::accentL) : palette::inkSoft);
    g.drawText (readoutText ('L', headL), titleStrip.withTrimmedRight (widthR + 12), juce::Justification::centredRight, false);

    const float x0 = (float) content.getX();
    const float rulerWidth = (float) content.getWidth();
    const float axisY = (float) titleStrip.getBottom() + 17.0f;
    // In a 392-pixel ruler 30 ms falls at 14 + 196 = 210. Delays beyond 60 ms stay pinned to the
    // right end instead of leaving the well.
    auto xFor = [&] (float ms) { return x0 + juce::jlimit (0.0f, rulerMs, ms) / rulerMs * rulerWidth; };

    const auto rulerInk = palette::ink.withAlpha ((juce::uint8) 0x73);
    g.setColour (rulerInk);
    g.drawLine (x0, axisY, x0 + rulerWidth, axisY, 1.0f);

    g.setFont (uiFont (9.5f, false));
    // Ticks come every 5 ms; the even ones, every 10 ms, are longer and carry a number.
    for (int tick = 0; tick <= 12; ++tick)
    {
        const float x = xFor (5.0f * (float) tick);
        const bool decade = tick % 2 == 0;
        const float halfLength = decade ? 4.0f : 2.5f;
        g.drawLine (x, axisY - halfLength, x, axisY + halfLength, 1.0f);
        if (decade)
            g.drawText (juce::String (tick * 5), juce::Rectangle<float> (x - 12.0f, axisY + 13.0f, 24.0f, 11.0f),
                        juce::Justification::centred, false);
    }

    // The dot marks 0 ms, the point both delays are measured from.
    g.setColour (palette::accentM);
    g.fillEllipse (x0 - 5.0f, axisY - 5.0f, 10.0f, 10.0f);

    auto drawHead = [&] (const Head& head, juce::Colour headColour, bool above)
    {
        if (! head.active)
            return;

        // Four extra pixels at each end keep a steady head visible as an 8-pixel bar. Tape L's bar
        // and pointer lie above the axis and Tape R's below, so equal delays do not cover each
        // other.
        const float low = xFor (head.lowMs) - 4.0f;
        const float high = xFor (head.highMs) + 4.0f;
        g.setColour (headColour.withAlpha ((juce::uint8) 0x40));
        g.fillRoundedRectangle (low, above ? axisY - 6.0f : axisY + 1.0f, juce::jmax (high - low, 0.0f), 5.0f, 2.5f);

        const float t = xFor (head.ms);
        // side flips the triangle: its base lies 12 pixels from the axis and its tip 2, so both
        // pointers aim at the axis.
        const float side = above ? -1.0f : 1.0f;
        juce::Path pointer;
        pointer.addTriangle (t - 5.5f, axisY + side * 12.0f, t + 5.5f, axisY + side * 12.0f, t, axisY + side * 2.0f);
        g.setColour (headColour);
        g.fillPath (pointer);
    };

    drawHead (headL, palette::accentL, true);
    drawHead (headR, palette::accentR, false);
}
