/*
 * Draws a square header button whose glyph is scaled from the square's side, so it keeps its
 * proportions at any size. The kind fixed at construction picks the glyph, and the base class
 * supplies the hover and press states that pick the colours.
 */
#include "tapedeck/widgets/IconButton.h"

#include "tapedeck/widgets/Fonts.h"
#include "tapedeck/widgets/HeaderColours.h"
#include "tapedeck/widgets/Palette.h"

IconButton::IconButton (int kind_, const juce::String& tooltip) : juce::Button (tooltip), kind (kind_)
{
    // The base constructor takes the text as the button's name only, so the tooltip is set
    // separately.
    setTooltip (tooltip);
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The largest square that leaves a pixel all round: a 40 x 30 button gives a side of 28,
    // centred on (20, 15).
    const float side = juce::jmax (juce::jmin ((float) getWidth() - 2.0f, (float) getHeight() - 2.0f), 0.0f);
    const auto square = juce::Rectangle<float> (side, side)
                            .withCentre (juce::Rectangle<float> (1.0f, 1.0f, (float) getWidth() - 2.0f,
                                                                 (float) getHeight() - 2.0f).getCentre());
    const auto c = square.getCentre();

    g.setColour (down ? palette::accentM.darker (0.2f) : highlighted ? palette::accentM : headerColours::body);
    g.fillRoundedRectangle (square, 6.0f);

    g.setColour (highlighted ? palette::accentM.brighter (0.3f) : headerColours::outline);
    g.drawRoundedRectangle (square.getX() + 0.5f, square.getY() + 0.5f, juce::jmax (side - 1.0f, 0.0f),
                            juce::jmax (side - 1.0f, 0.0f), 6.0f, 1.0f);

    g.setColour (palette::cream);

    if (kind == previous || kind == next)
    {
        // The sign of d turns the triangle: positive puts the upright edge on the right and the
        // tip on the left. A side of 30 gives a shape 6 wide and 12 high.
        const float d = (kind == previous ? 0.1f : -0.1f) * side;
        juce::Path triangle;
        triangle.addTriangle (c.x + d, c.y - 0.2f * side, c.x - d, c.y, c.x + d, c.y + 0.2f * side);
        g.fillPath (triangle);
    }
    else if (kind == random)
    {
        const float m = 0.56f * side;
        g.drawRoundedRectangle (juce::Rectangle<float> (m, m).withCentre (c), 0.22f * m, 1.6f);

        const float pip = 0.09f * m;
        // Pips reach 0.26 + 0.09 = 0.35 of m from the centre, inside the outline at 0.5.
        const float o = 0.26f * m;
        for (const auto offset : { juce::Point<float> {}, juce::Point<float> { -o, -o }, juce::Point<float> { o, -o },
                                   juce::Point<float> { -o, o }, juce::Point<float> { o, o } })
        {
            const auto centre = c + offset;
            g.fillEllipse (centre.x - pip, centre.y - pip, 2.0f * pip, 2.0f * pip);
        }
    }
    else if (kind == help)
    {
        g.setFont (uiFont (0.62f * side, true));
        g.drawText ("?", square.translated (0.0f, -0.5f), juce::Justification::centred, false);
    }
}
