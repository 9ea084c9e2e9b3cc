/*
 * Paints a status text with a lamp on the left and the squash reduction on the right, fed by two
 * separate routes. The text and the lamp are set from outside, by PellonarEditor::refresh, which
 * also asks for the repaint. The reduction is polled here by a 30 Hz timer that runs while the
 * line is visible.
 */
#include "pellonar/editor/InfoLine.h"

#include "pellonar/editor/GlassPanel.h"
#include "pellonar/processor/PluginProcessor.h"

namespace pln::ui
{
using namespace pln::theme;

InfoLine::InfoLine (const Riso& riso, PellonarProcessor& p) : theme (riso), processor (p)
{
    setTitle ("What is going on");
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
}

InfoLine::~InfoLine()
{
    stopTimer();
}

void InfoLine::visibilityChanged()
{
    if (isVisible())
        startTimerHz (30);
    else
        stopTimer();
}

void InfoLine::timerCallback()
{
    update();
}

// A solo overrides the switches: squash then counts as heard only if it is the soloed module.
// Otherwise its blended weight, mirrored during a flip, must exceed 0.02.
bool InfoLine::update()
{
    constexpr int squash = 1;
    float weights[8] = {};
    processor.heardSettings (weights);
    bool heard = false;
    const int soloed = processor.solo.load();
    if (soloed >= 0)
    {
        heard = soloed == squash;
    }
    else
    {
        float w = weights[squash];
        if (processor.engine.readout.flipped[squash].load (std::memory_order_relaxed))
            w = 1.0f - w;
        heard = w > 0.02f;
    }
    const float reduction = 18.0f * processor.engine.readout.squashReduction.load (std::memory_order_relaxed);
    // The comparison is with the last value shown, so small steps add up until they pass 0.04 dB,
    // less than half the last digit displayed.
    if (heard == squashHeard && std::abs (reduction - squashDb) <= 0.04f)
        return false;
    squashHeard = heard;
    squashDb = reduction;
    repaint();
    return true;
}

juce::String InfoLine::squashText() const
{
    // The reduction is held as a positive number and the minus is put in front: a reading of 0.25
    // becomes 4.5 and shows as minus 4.5 dB.
    return squashHeard ? kMinus + juce::String (squashDb, 1) + " dB" : juce::String ("off");
}

void InfoLine::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    drawGlassPanel (g, w, h);

    g.setColour (lit ? desk::hot : juce::Colour (0xFF56615A));
    g.fillEllipse (12.0f, h / 2.0f - 3.5f, 7.0f, 7.0f);

    g.setColour (desk::bone);
    g.setFont (Riso::sized (theme.book, 12.5f, 0.02f));
    // Ends 8 pixels before the divider; a longer text is cut with an ellipsis.
    g.drawText (text, juce::Rectangle<float> (28.0f, 0.0f, w - 180.0f, h - 1.0f), juce::Justification::centredLeft, true);

    g.setColour (desk::glassRim);
    g.fillRect (juce::Rectangle<float> (w - 144.0f, 1.0f, 1.0f, h - 2.0f));

    g.setColour (desk::glassText);
    g.setFont (Riso::sized (theme.medium, 9.5f, 0.12f));
    g.drawText ("SQUASH", juce::Rectangle<float> (w - 131.0f, 0.0f, 60.0f, h - 1.0f), juce::Justification::centredLeft, false);

    g.setColour (squashHeard ? desk::bone : desk::glassDim);
    g.setFont (Riso::sized (theme.medium, 12.5f, 0.0f));
    g.drawText (squashText(), juce::Rectangle<float> (w - 80.0f, 0.0f, 68.0f, h - 1.0f), juce::Justification::centredRight, false);
}
} // namespace pln::ui
