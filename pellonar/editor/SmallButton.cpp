/*
 * Paints a key cap whose look follows the toggle state or a held mouse button, then the optional
 * lamp and the text on top. The lamp level is asked for during painting and nothing here repaints
 * when it changes, so the owner must call for a repaint.
 */
#include "pellonar/editor/SmallButton.h"

namespace pln::ui
{
using namespace pln::theme;

SmallButton::SmallButton (const Riso& riso, const juce::String& text, bool spacedCapitals)
    : juce::Button (text), theme (riso), spaced (spacedCapitals)
{
    setButtonText (text);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle (text);
}

SmallButton::~SmallButton() = default;

void SmallButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const bool pressed = getToggleState() || down;
    drawCap (g, { 0.0f, 0.0f, w, h }, pressed, highlighted);

    const auto text = pressed ? desk::cap : desk::ink;
    // The text moves down by one pixel with the pressed cap, and the lamp moves with it.
    const float dy = pressed ? 0.5f : -0.5f;
    juce::Rectangle<float> area { 0.0f, dy, w, h };
    if (glow)
    {
        const auto raw = glow();
        // A NaN would pass through the limiter into the alpha conversion, so it counts as a dark
        // lamp.
        const float level = std::isnan (raw) ? 0.0f : juce::jlimit (0.0f, 1.0f, raw);
        const juce::Rectangle<float> dot { 9.0f, h / 2.0f + dy - 3.0f, 6.0f, 6.0f };
        g.setColour (text.withAlpha ((juce::uint8) 0x47));
        g.fillEllipse (dot);
        if (level > 0.0f)
        {
            // The red covers the dim dot in proportion to the level: 0.2 gives an alpha of 51.
            g.setColour (desk::red.withAlpha ((juce::uint8) (level >= 1.0f ? 0xFF : juce::roundToInt (level * 255.0f))));
            g.fillEllipse (dot);
        }
        // Starting the area 10 pixels in shifts the centred text 5 pixels to the right, away from
        // the lamp.
        area = { 10.0f, dy, std::max (w - 10.0f, 0.0f), h };
    }

    g.setColour (text);
    if (spaced)
    {
        g.setFont (Riso::sized (theme.medium, 11.0f, 0.08f));
        drawSpaced (g, getButtonText().toUpperCase(), area);
    }
    else
    {
        g.setFont (Riso::sized (theme.medium, 11.0f, 0.02f));
        g.drawText (getButtonText(), area, juce::Justification::centred, false);
    }
}
} // namespace pln::ui
