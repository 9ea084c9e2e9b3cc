/*
 * Paints from back to front: the light edge goes first, so the glass covers it except for the
 * pixel below.
 */
#include "pellonar/editor/GlassPanel.h"

#include "pellonar/editor/Theme.h"

namespace pln::ui
{
void drawGlassPanel (juce::Graphics& g, float w, float h)
{
    using namespace pln::theme;
    g.setColour (juce::Colour (0x73FFFFFF));
    g.fillRoundedRectangle ({ 0.0f, 1.0f, w, h }, 6.0f);
    g.setColour (desk::glass);
    g.fillRoundedRectangle ({ 0.0f, 0.0f, w, h }, 6.0f);
    g.setColour (desk::glassRim);
    // Half a pixel of inset keeps the rim inside the panel.
    g.drawRoundedRectangle ({ 0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f) }, 6.0f, 1.0f);
}
} // namespace pln::ui
