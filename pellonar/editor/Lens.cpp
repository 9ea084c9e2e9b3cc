/*
 * Turns a mouse press on a round face into a held parameter: 1 on press, 0 on release, both within
 * one host gesture. While the component is visible, a 30 Hz timer samples the engine's kick level
 * and heat and asks for a repaint when they have moved enough. Painting uses those samples and the
 * pressed flag, not the engine directly.
 */
#include "pellonar/editor/Lens.h"

#include "pellonar/processor/PluginProcessor.h"

namespace pln::ui
{
using namespace pln::theme;

// The pointer is null when the tree has no such parameter; mouseDown and release both check it.
Lens::Lens (const Riso& riso, PellonarProcessor& p) : theme (riso), processor (p), shake (p.tree.getParameter ("kick"))
{
    setTitle ("Shake");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

Lens::~Lens()
{
    stopTimer();
    // A lens closed while pressed must not leave the shake on.
    release();
}

void Lens::visibilityChanged()
{
    if (isVisible())
        startTimerHz (30);
    else
        stopTimer();
}

bool Lens::hitTest (int x, int y)
{
    // Corners of the component do not take clicks. A width of 110 gives a face of 100 and a hit
    // radius of 52, two pixels beyond the edge.
    const float fw = faceWidth();
    const juce::Point<float> centre { 5.0f + fw / 2.0f, 5.0f + faceHeight() / 2.0f };
    return centre.getDistanceFrom ({ (float) x, (float) y }) <= fw / 2.0f + 2.0f;
}

void Lens::mouseEnter (const juce::MouseEvent&) { repaint(); }

void Lens::mouseExit (const juce::MouseEvent&) { repaint(); }

void Lens::mouseDown (const juce::MouseEvent& e)
{
    // A menu click never sets pressed, so the mouseUp that follows it releases nothing.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
    {
        if (onPopup)
            onPopup();
        return;
    }
    // A second press while one is held would open a second gesture that release() ends just once.
    if (shake == nullptr || pressed)
        return;
    pressed = true;
    shake->beginChangeGesture();
    shake->setValueNotifyingHost (1.0f);
    repaint();
}

void Lens::mouseUp (const juce::MouseEvent&)
{
    release();
    repaint();
}

void Lens::release()
{
    // Both mouseUp and the destructor come here; the flag makes sure each begun gesture is ended
    // once.
    if (! pressed || shake == nullptr)
        return;
    pressed = false;
    shake->setValueNotifyingHost (0.0f);
    shake->endChangeGesture();
}

void Lens::timerCallback()
{
    update();
}

bool Lens::update()
{
    const auto& readout = processor.engine.readout;
    kickLevel = readout.kickLevel.load (std::memory_order_relaxed);
    // Each tick closes about an eighth of the gap, a time constant of a quarter second at 30 Hz.
    // Towards a target of 1 the heat goes 0, 0.125, 0.234 and so on.
    heat += (readout.heat.load (std::memory_order_relaxed) - heat) * 0.12482667f;
    // The smoothing approaches 0 without quite reaching it, so small remainders are cut to an
    // exact 0.
    if (heat < 0.002f)
        heat = 0.0f;
    // Compares with what was last painted, not with the last tick, so a slow drift adds up until
    // it shows. The zero tests force a final repaint on arriving at 0, and the starting values of
    // -1 force the first one.
    const bool changed = std::abs (kickLevel - paintedKick) > 0.004f || std::abs (heat - paintedHeat) > 0.002f
                         || (heat == 0.0f) != (paintedHeat == 0.0f) || (kickLevel == 0.0f) != (paintedKick == 0.0f);
    if (! changed)
        return false;
    paintedKick = kickLevel;
    paintedHeat = heat;
    repaint();
    return true;
}

void Lens::paint (juce::Graphics& g)
{
    const float fw = faceWidth();
    const float fh = faceHeight();
    // A pressed face sinks 3 pixels towards its shadow, which stays where it is.
    const float y0 = pressed ? 8.0f : 5.0f;
    const bool lit = pressed || kickLevel > 0.05f;

    g.setColour (desk::ink.withAlpha ((juce::uint8) 0x38));
    g.fillEllipse (5.0f, 9.0f, fw, fh);

    juce::Colour face;
    juce::Colour rim;
    float rimWidth = 1.0f;
    if (lit)
    {
        g.setColour (desk::red.withAlpha ((juce::uint8) 0x2E));
        g.fillEllipse (1.0f, y0 - 4.0f, fw + 8.0f, fh + 8.0f);
        face = juce::Colour (0xFFF3C6A2);
        rim = desk::red;
        rimWidth = 2.0f;
    }
    else
    {
        face = desk::cap.interpolatedWith (juce::Colour (0xFFF2D2AE), juce::jlimit (0.0f, 1.0f, heat));
        if (isMouseOver())
        {
            // Moves a channel a fifth of the way to white: 200 becomes 211.
            auto lift = [] (juce::uint8 c) { return (juce::uint8) (int) (255.0f - (255.0f - (float) c) * 0.8f); };
            face = juce::Colour (lift (face.getRed()), lift (face.getGreen()), lift (face.getBlue()), face.getAlpha());
        }
        rim = desk::edge;
    }
    g.setColour (face);
    g.fillEllipse (5.0f, y0, fw, fh);
    g.setColour (rim);
    g.drawEllipse ({ 5.5f, y0 + 0.5f, std::max (fw - 1.0f, 0.0f), std::max (fh - 1.0f, 0.0f) }, rimWidth);

    juce::Colour barColour = desk::hot;
    if (! lit)
        barColour = heat > 0.02f ? juce::Colour (0xFFB9C0B3).interpolatedWith (juce::Colour (0xFFD98A3A), std::min (1.3f * heat, 1.0f))
                                 : juce::Colour (0xFFB9C0B3);
    g.setColour (barColour);
    g.fillRoundedRectangle ({ 5.0f + fw / 2.0f - 12.0f, y0 + 0.19f * fh, 24.0f, 6.0f }, 3.0f);

    g.setColour (desk::ink);
    g.setFont (Riso::sized (theme.medium, 15.5f, 0.13f));
    drawSpaced (g, "SHAKE", { 5.0f, y0 + fh / 2.0f - 10.0f, fw, 26.0f });
}
} // namespace pln::ui
