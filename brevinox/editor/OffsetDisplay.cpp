/*
 * Draws Deck B's lag behind Deck A on a ruler. The editor's timer calls follow, which stores the
 * head delay, updates the recently swept range and asks for a repaint; paint then only reads those
 * fields.
 */
#include "brevinox/editor/OffsetDisplay.h"

#include "brevinox/editor/BrevinoxLookAndFeel.h"
#include "tapedeck/widgets/ColourShades.h"
#include "tapedeck/widgets/DrawPanel.h"
#include "tapedeck/widgets/Palette.h"

namespace brevinox
{
namespace
{
constexpr float rulerMs = 40.0f;
} // namespace

void OffsetDisplay::follow (float delayMs, bool isActive)
{
    headMs = delayMs;
    active = isActive;
    // With a range of 10 to 20 ms, a head at 15 narrows it to 10.2 to 19.8, while a head at 5 sets
    // the low end to 5 at once. The outer jmin and jmax keep the head inside the range, so low
    // never passes high.
    lowMs = juce::jmin (lowMs + (delayMs - lowMs) * 0.04f, delayMs);
    highMs = juce::jmax (highMs + (delayMs - highMs) * 0.04f, delayMs);
    repaint();
}

juce::String OffsetDisplay::valueText() const
{
    return active ? juce::String ((double) headMs, 1) + " ms" : juce::String ("B muted");
}

void OffsetDisplay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    drawDisplayWell (g, w, h);

    // The caption at the left and the value at the right share this strip; the clamps keep its
    // size from going negative in a tiny component.
    const juce::Rectangle<float> strip (14.0f, 8.0f, juce::jmax (w - 28.0f, 0.0f), juce::jmin (juce::jmax (h - 16.0f, 0.0f), 14.0f));

    g.setColour (palette::inkSoft);
    g.setFont (uiFont (10.5f, true));
    g.drawText ("TAPE OFFSET", strip, juce::Justification::centredLeft, true);

    g.setColour (active ? fiveSixthsShade (palette::accentB) : palette::inkSoft);
    g.setFont (uiFont (12.0f, true));
    g.drawText (valueText(), strip, juce::Justification::centredRight, false);

    // The ruler: a tick every 5 ms, longer and numbered every 10 ms.
    const float y = strip.getBottom() + 18.0f;
    const float x0 = 14.0f;
    const float length = strip.getWidth();
    // Maps 10 ms to a quarter of the length. A delay past 40 ms stops at the right end, while the
    // text still gives the real value.
    const auto xFor = [&] (float ms) { return x0 + juce::jlimit (0.0f, 1.0f, ms / rulerMs) * length; };

    g.setColour (palette::ink.withAlpha ((juce::uint8) 0x73));
    g.drawLine (x0, y, x0 + length, y, 1.0f);
    g.setFont (uiFont (9.5f, false));
    for (int v = 0; v <= 40; v += 5)
    {
        // Line, ticks and labels use the same mapping as the heads, so they stay aligned at any
        // width.
        const float x = xFor ((float) v);
        const float s = v % 10 == 0 ? 5.0f : 3.0f;
        g.drawLine (x, y - s, x, y + s, 1.0f);
        if (v % 10 == 0)
            g.drawText (juce::String (v), juce::Rectangle<float> (x - 12.0f, y + 6.0f, 24.0f, 12.0f), juce::Justification::centred,
                        false);
    }

    // Deck A always plays at 0 ms.
    g.setColour (palette::accentA);
    g.fillEllipse (x0 - 5.0f, y - 5.0f, 10.0f, 10.0f);

    // When Deck B is muted, the ruler and Deck A's head stay and only Deck B's marks are left out.
    if (! active)
        return;

    const float low = xFor (lowMs);
    const float high = xFor (highMs);
    g.setColour (palette::accentB.withAlpha ((juce::uint8) 0x40));
    // Five extra pixels at each end keep the bar visible, 10 pixels wide, when the delay stands
    // still.
    g.fillRoundedRectangle (low - 5.0f, y - 4.0f, high - low + 10.0f, 8.0f, 4.0f);

    // Drawn after the range bar so that the pointer and head lie on top of it.
    const float xd = xFor (headMs);
    juce::Path pointer;
    pointer.addTriangle (xd - 6.0f, y - 11.0f, xd + 6.0f, y - 11.0f, xd, y - 1.0f);
    g.setColour (palette::accentB);
    g.fillPath (pointer);
    g.fillEllipse (xd - 4.0f, y - 4.0f, 8.0f, 8.0f);
}
} // namespace brevinox
