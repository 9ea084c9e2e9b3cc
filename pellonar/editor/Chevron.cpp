/*
 * Draws an open arrowhead of fixed size as a single stroked path, so the caller decides only its
 * place, direction and colour.
 */
#include "pellonar/editor/Chevron.h"

namespace pln::ui
{
void chevron (juce::Graphics& g, juce::Rectangle<float> area, int direction, juce::Colour colour)
{
    // Top left corner of a 14 by 14 box centred in the area: a width of 20 leaves 3 on each side,
    // and one below 14 lets the box overhang evenly.
    const juce::Point<float> o { area.getX() + (area.getWidth() - 14.0f) / 2.0f, area.getY() + (area.getHeight() - 14.0f) / 2.0f };
    juce::Path p;
    if (direction == 0)
    {
        p.startNewSubPath (o.x + 8.75f, o.y + 3.5f);
        p.lineTo (o.x + 5.25f, o.y + 7.0f);
        p.lineTo (o.x + 8.75f, o.y + 10.5f);
    }
    else if (direction == 1)
    {
        p.startNewSubPath (o.x + 5.25f, o.y + 3.5f);
        p.lineTo (o.x + 8.75f, o.y + 7.0f);
        p.lineTo (o.x + 5.25f, o.y + 10.5f);
    }
    else
    {
        p.startNewSubPath (o.x + 3.5f, o.y + 5.25f);
        p.lineTo (o.x + 7.0f, o.y + 8.75f);
        p.lineTo (o.x + 10.5f, o.y + 5.25f);
    }
    g.setColour (colour);
    g.strokePath (p, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace pln::ui
