/*
 * Turns raw engine peaks into a drawn stereo meter in two stages. Meter empties the peaks shared
 * with the audio thread and keeps smoothed dB levels; LevelMeter reads those levels on its own
 * timer, runs the held peaks and repaints. The timers are independent, but JUCE calls both on the
 * message thread, so levels and holds need no lock. LevelMeter keeps a plain pointer to its Meter,
 * which must outlive it.
 */
#include "pellonar/editor/LevelMeter.h"

#include "pellonar/editor/GlassPanel.h"
#include "pellonar/processor/PluginProcessor.h"

namespace pln::ui
{
using namespace pln::theme;

// The level source is not a component and no visibility starts it: it runs from construction.
Meter::Meter (PellonarProcessor& p, int first) : processor (p), firstPeak (first)
{
    startTimerHz (30);
}

Meter::~Meter()
{
    stopTimer();
}

void Meter::timerCallback()
{
    for (int c = 0; c < 2; ++c)
    {
        // Each peak is taken once: the audio thread raises it again from 0.
        const float v = processor.engine.readout.peaks[firstPeak + c].exchange (0.0f);
        // A peak of 0 has no logarithm and goes straight to the floor. 1.0 gives 0 dB and 0.5
        // about -6 dB.
        const float n = v > 0.0f ? std::max (20.0f * std::log10 (v), -66.0f) : -66.0f;
        float& l = levels[c];
        // Rises at once, falls slowly: 0.8 dB a tick is 24 dB a second, so a drop from 0 to -60
        // takes 2.5 seconds.
        l = n >= l ? n : std::max (l - 0.8f, n);
        // The floor of -66 lies below this range, so silence settles at exactly -60.
        l = juce::jlimit (-60.0f, 6.0f, l);
    }
}

LevelMeter::LevelMeter (const Riso& riso, const Meter& source, const juce::String& text) : theme (riso), meter (&source), label (text)
{
    setTitle (label);
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
}

LevelMeter::~LevelMeter()
{
    stopTimer();
}

void LevelMeter::visibilityChanged()
{
    if (isVisible())
        startTimerHz (30);
    else
        stopTimer();
}

void LevelMeter::timerCallback()
{
    for (int c = 0; c < 2; ++c)
    {
        const float n = meter->level (c);
        // The equal case counts as a new peak, so a steady level keeps renewing its hold. The
        // starting hold of -100 is below any level, so the first tick replaces it.
        if (n >= holds[c])
        {
            holds[c] = n;
            holdSeconds[c] = 1.0f;
        }
        else if (holdSeconds[c] > 0.0f)
        {
            // One tick's length in seconds at 30 Hz, so a hold lasts about thirty ticks. After
            // that it falls about 20 dB a second, but not below the current level.
            holdSeconds[c] -= 0.033333335f;
        }
        else
        {
            holds[c] = std::max (holds[c] - 0.6666667f, n);
        }
    }
    repaint();
}

juce::String LevelMeter::readout() const
{
    const float p = std::max (holds[0], holds[1]);
    if (p <= -54.0f)
        return juce::String::charToString ((juce::juce_wchar) 0x2013);
    // The sign is added by hand because the number is printed without one. Values from -0.05 up
    // get no minus, so -0.04 reads "0.0" and not a negative zero.
    return (p < -0.05f ? kMinus : juce::String()) + juce::String (std::abs (p), 1);
}

float LevelMeter::barY (float db) const
{
    // The bar starts 44 pixels down and leaves 22 below it, with 0 dB at the top and -48 at the
    // bottom. At height 266 the bar is 200 long and -12 dB lands at 94.
    const float bar = (float) getHeight() - 66.0f;
    const float c = juce::jlimit (0.0f, 1.0f, (db + 48.0f) / 48.0f);
    return 44.0f + bar * (1.0f - c);
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const float bar = h - 66.0f;
    drawGlassPanel (g, w, h);

    g.setColour (desk::glassText);
    g.setFont (Riso::sized (theme.semi, 9.5f, 0.13f));
    drawSpaced (g, label, { 0.0f, 7.0f, w, 12.0f });

    const float p = std::max (holds[0], holds[1]);
    g.setColour (p >= -3.0f ? desk::hot : desk::bone);
    g.setFont (Riso::sized (theme.medium, 13.0f, 0.0f));
    g.drawText (readout(), juce::Rectangle<float> (0.0f, 21.0f, w, 16.0f), juce::Justification::centred, false);

    for (int c = 0; c < 2; ++c)
    {
        const float x0 = c == 0 ? 8.0f : w - 16.0f;
        const float n = meter->level (c);
        const float held = holds[c];
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (juce::Rectangle<float> (x0, 44.0f, 8.0f, bar), 2.5f);
        // The zones are plain rectangles; the clip gives the bar its rounded ends.
        g.reduceClipRegion (clip);
        g.setColour (desk::track);
        g.fillRect (juce::Rectangle<float> (x0, 44.0f, 8.0f, bar));

        // Fills from a level down to its zone's lower bound, and skips a zone the level does not
        // reach. At -9 dB, bone covers -48 to -12, amber -12 to -9, and hot is left out.
        auto zone = [&] (float top, float bottomDb, juce::Colour colour, float floorDb)
        {
            if (top > floorDb)
            {
                const float y = barY (top);
                g.setColour (colour);
                g.fillRect (juce::Rectangle<float> (x0, y, 8.0f, barY (bottomDb) - y));
            }
        };
        zone (std::min (n, -12.0f), -48.0f, desk::bone, -48.0f);
        zone (std::min (n, -6.0f), -12.0f, desk::amber, -12.0f);
        zone (std::min (n, 0.0f), -6.0f, desk::hot, -6.0f);
        if (held > -48.0f)
        {
            g.setColour (held > -6.0f ? desk::hot : (held > -12.0f ? desk::amber : desk::bone));
            // The marker stops at the top of the bar, while the readout can show values above 0.
            g.fillRect (juce::Rectangle<float> (x0, barY (std::min (held, 0.0f)) - 1.0f, 8.0f, 2.0f));
        }
    }

    g.setColour (desk::glassText);
    g.setFont (Riso::sized (theme.book, 9.0f, 0.0f));
    for (int d : { 0, -6, -12, -24, -36, -48 })
    {
        // Whole pixels keep the one-pixel ticks sharp.
        const auto t = (float) std::round (barY ((float) d));
        g.fillRect (juce::Rectangle<float> (18.0f, t, 2.5f, 1.0f));
        g.fillRect (juce::Rectangle<float> (w - 20.5f, t, 2.5f, 1.0f));
        const juce::String text = d == 0 ? juce::String ("0") : kMinus + juce::String (-d);
        // The end labels move 3.5 pixels inwards, so 0 and -48 stay within the length of the bars.
        const float m = t + 0.5f + (d == 0 ? 3.5f : (d == -48 ? -3.5f : 0.0f));
        g.drawText (text, juce::Rectangle<float> (0.0f, m - 6.0f, w, 12.0f), juce::Justification::centred, false);
    }

    g.setFont (Riso::sized (theme.semi, 9.0f, 0.0f));
    g.drawText ("L", juce::Rectangle<float> (4.0f, h - 17.0f, 16.0f, 12.0f), juce::Justification::centred, false);
    g.drawText ("R", juce::Rectangle<float> (w - 20.0f, h - 17.0f, 16.0f, 12.0f), juce::Justification::centred, false);
    g.setColour (desk::glassDim);
    g.setFont (Riso::sized (theme.book, 9.0f, 0.0f));
    g.drawText ("dBFS", juce::Rectangle<float> (w / 2.0f - 16.0f, h - 17.0f, 32.0f, 12.0f), juce::Justification::centred, false);
}
} // namespace pln::ui
