/*
 * Offers three shapes as clickable segments and keeps one or two parameters on the chosen one. A
 * click writes through the attachments; the first parameter's callback then updates the selection
 * and repaints, so the picture follows changes from elsewhere in the same way. The segment
 * rectangles serve both hit testing and painting, in a stacked layout with names or a plain bar.
 * Shape indices have to agree with the name list and with the wave functions here.
 */
#include "tapedeck/widgets/ShapeSelector.h"

#include "common/ShownParameterValue.h"
#include "tapedeck/widgets/ColourShades.h"
#include "tapedeck/widgets/Fonts.h"
#include "tapedeck/widgets/Palette.h"
#include "tapedeck/widgets/ShapeNames.h"

#include <cmath>

namespace
{
constexpr int shapeCount = 3;
constexpr float stackedTitleHeight = 18.0f;
constexpr float selectedWaveShade = 0.625f;

float randomLine (float t)
{
    // A fixed smooth random line: cosine steps between six levels.
    static constexpr float levels[] = { 0.1f, 0.85f, -0.6f, 0.4f, -0.9f, 0.2f };
    // The clamp matters at t = 1, where 5t would give 5 and read past the last level. At t = 0.5,
    // k is 2 and the line is halfway from -0.6 to 0.4, at -0.1.
    const int k = juce::jmin ((int) (5.0f * t), 4);
    const float a = levels[k];
    const float b = levels[k + 1];
    return a + (b - a) * (0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (5.0f * t - (float) k)));
}

// Values stay within -1 to 1 for t from 0 to 1; an index other than 0 or 1 draws the random line.
float waveValue (int shape, float t)
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    if (shape == 0)
        return std::sin (twoPi * t);
    if (shape == 1)
    {
        // The quarter offset makes the triangle start at zero and rise like the sine: 0 at t = 0,
        // 1 at 0.25 and -1 at 0.75.
        const float phase = t + 0.25f;
        return 1.0f - 4.0f * std::abs (phase - std::floor (phase) - 0.5f);
    }
    return randomLine (t);
}

void drawWave (juce::Graphics& g, juce::Rectangle<float> area, int shape, juce::Colour colour)
{
    const float middle = area.getY() + area.getHeight() / 2.0f;
    juce::Path wave;
    // 48 steps give 49 points, so both ends of the area are reached.
    for (int i = 0; i <= 48; ++i)
    {
        const float t = (float) i / 48.0f;
        // Subtracted because y grows downward; a value of 1 touches the top of the area.
        const juce::Point<float> point { area.getX() + t * area.getWidth(),
                                         middle - waveValue (shape, t) * area.getHeight() / 2.0f };
        if (i == 0)
            wave.startNewSubPath (point);
        else
            wave.lineTo (point);
    }
    g.setColour (colour);
    g.strokePath (wave, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

int roundedRealValue (const juce::RangedAudioParameter& p)
{
    return juce::roundToInt (cskl::shownPlainValue (p));
}
} // namespace

ShapeSelector::ShapeSelector (juce::RangedAudioParameter& parameter_, juce::Colour colour_, bool stacked_,
                              juce::RangedAudioParameter* secondParameter_)
    : parameter (parameter_), secondParameter (secondParameter_), colour (colour_), stacked (stacked_)
{
    attachment = std::make_unique<cskl::ShownParameterAttachment> (parameter, [this] (float value)
    {
        selected = juce::roundToInt (value);
        repaint();
    });
    // Runs the callback once, so the selection matches the parameter before the first paint.
    attachment->sendInitialUpdate();

    // The empty callback is deliberate in effect: the second parameter is written through this
    // attachment but does not influence what is shown as selected.
    if (secondParameter != nullptr)
        secondAttachment = std::make_unique<cskl::ShownParameterAttachment> (*secondParameter, [] (float) {});

    setTooltip ("Tape oscillator shape: Sine, Triangle or Random");
}

juce::Rectangle<float> ShapeSelector::segment (int index) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (stacked)
    {
        // In a stack 120 high the title takes 18 and each row (120 - 18) / 3 = 34. The middle
        // segment starts at 18 + 34 + 2 = 54 and is 30 high, so clicks in the 4 pixels between
        // rows hit nothing.
        const float top = juce::jmin (h, stackedTitleHeight);
        const float row = juce::jmax ((h - top) / 3.0f, 0.0f);
        return { 0.0f, top + (float) index * row + 2.0f, w, juce::jmax (row - 4.0f, 0.0f) };
    }

    const float column = w / 3.0f;
    return { (float) index * column, 0.0f, juce::jmax (column, 0.0f), h };
}

void ShapeSelector::mouseDown (const juce::MouseEvent& e)
{
    for (int i = 0; i < shapeCount; ++i)
    {
        if (! segment (i).contains (e.position))
            continue;

        // The selection is not changed here; that is left to the attachment's callback. Clicking
        // the current shape writes nothing to this parameter.
        if (selected != i)
            attachment->setValueAsCompleteGesture ((float) i);

        // Checked on its own, so a click on the shape already shown still brings a differing
        // second parameter into line. With the first at 1 and the second at 2, clicking Triangle
        // writes just the second.
        if (secondAttachment != nullptr && roundedRealValue (*secondParameter) != i)
            secondAttachment->setValueAsCompleteGesture ((float) i);
    }
}

void ShapeSelector::paint (juce::Graphics& g)
{
    if (stacked)
        paintStacked (g);
    else
        paintBar (g);
}

void ShapeSelector::paintStacked (juce::Graphics& g)
{
    g.setColour (palette::ink);
    g.setFont (uiFont (11.0f, true));
    g.drawText ("LFO SHAPE", juce::Rectangle<int> (0, 0, getWidth(), juce::jmin (getHeight(), 16)),
                juce::Justification::centred, false);

    for (int i = 0; i < shapeCount; ++i)
    {
        const auto s = segment (i);
        const bool isSelected = i == selected;

        g.setColour (isSelected ? palette::header : palette::panelDark);
        g.fillRoundedRectangle (s, 5.0f);
        g.setColour (palette::ink.withAlpha ((juce::uint8) 0x66));
        // The half-pixel inset puts the one-pixel stroke on whole pixels and inside the segment.
        g.drawRoundedRectangle (s.getX() + 0.5f, s.getY() + 0.5f, juce::jmax (s.getWidth() - 1.0f, 0.0f),
                                juce::jmax (s.getHeight() - 1.0f, 0.0f), 5.0f, 1.0f);

        // The wave sits in a 34-pixel column at the left; the name takes the rest of the row.
        const float waveColumn = juce::jmin (s.getWidth(), 34.0f);
        // Padding of 7 on either side leaves a wave 20 wide in the 34-pixel column; narrow
        // segments clamp to zero instead of going negative.
        drawWave (g,
                  { s.getX() + 7.0f, s.getY() + 6.0f, juce::jmax (waveColumn - 14.0f, 0.0f),
                    juce::jmax (s.getHeight() - 12.0f, 0.0f) },
                  i, isSelected ? towardWhite (colour, selectedWaveShade) : palette::inkSoft);

        g.setColour (isSelected ? palette::cream : palette::ink);
        g.setFont (uiFont (12.0f, true));
        g.drawText (shapeNames()[i], s.withTrimmedLeft (waveColumn), juce::Justification::centredLeft, false);
    }
}

// Draws background, highlight, waves and then the frame, so the outline stays on top. The bar
// shows no names; the tooltip lists them.
void ShapeSelector::paintBar (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (palette::panelDark);
    g.fillRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 5.0f);

    for (int i = 0; i < shapeCount; ++i)
    {
        const auto s = segment (i);
        const bool isSelected = i == selected;

        if (isSelected)
        {
            g.setColour (palette::header);
            // Inset by 2 pixels so that the bar's background remains visible around the highlight.
            g.fillRoundedRectangle (s.getX() + 2.0f, 2.0f, juce::jmax (s.getWidth() - 4.0f, 0.0f),
                                    juce::jmax (h - 4.0f, 0.0f), 4.0f);
        }

        drawWave (g,
                  { s.getX() + 9.0f, 8.0f, juce::jmax (s.getWidth() - 18.0f, 0.0f), juce::jmax (h - 16.0f, 0.0f) },
                  i, isSelected ? towardWhite (colour, selectedWaveShade) : palette::inkSoft);
    }

    g.setColour (palette::ink.withAlpha ((juce::uint8) 0x80));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 5.0f, 1.0f);
}
