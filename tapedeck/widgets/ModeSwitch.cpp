/*
 * Turns a mouse press on the left or right half into an Easy or Pro choice and paints the current
 * one highlighted. The public easy flag is the whole state, so code that sets it from outside must
 * also call repaint.
 */
#include "tapedeck/widgets/ModeSwitch.h"

#include "tapedeck/widgets/Fonts.h"
#include "tapedeck/widgets/HeaderColours.h"
#include "tapedeck/widgets/Palette.h"

void ModeSwitch::mouseDown (const juce::MouseEvent& e)
{
    const bool pressedEasy = e.position.x < (float) getWidth() * 0.5f;
    // Pressing the half already selected reports nothing, so onChange signals real changes only.
    if (pressedEasy == easy)
        return;

    // The flag is updated before the callback, so a listener reading it sees the new mode. An
    // empty onChange would throw if called, hence the test.
    easy = pressedEasy;
    repaint();
    if (onChange)
        onChange (easy);
}

void ModeSwitch::paint (juce::Graphics& g)
{
    // The half-pixel inset keeps the one-pixel outline within the component.
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax ((float) getWidth() - 1.0f, 0.0f),
                                    juce::jmax ((float) getHeight() - 1.0f, 0.0f));
    const float half = r.getWidth() * 0.5f;
    const juce::Rectangle<float> easyHalf (0.5f, 0.5f, half, r.getHeight());
    const juce::Rectangle<float> proHalf (half + 0.5f, 0.5f, r.getWidth() - half, r.getHeight());

    g.setColour (headerColours::body);
    g.fillRoundedRectangle (r, 6.0f);

    const auto selectedHalf = easy ? easyHalf : proHalf;
    g.setColour (palette::accentM);
    g.fillRoundedRectangle (selectedHalf.reduced (2.0f), 5.0f); // reduced() stops at zero size

    g.setFont (uiFont (12.0f, true).withExtraKerningFactor (0.12f));
    const auto dimmed = palette::cream.withAlpha ((juce::uint8) 0x8c);
    g.setColour (easy ? palette::cream : dimmed);
    g.drawText ("EASY", easyHalf, juce::Justification::centred, true);
    g.setColour (easy ? dimmed : palette::cream);
    g.drawText ("PRO", proHalf, juce::Justification::centred, true);

    g.setColour (headerColours::outline);
    g.drawRoundedRectangle (r, 6.0f, 1.0f);
}
