/*
 * Draws a clickable control in one of several styles, with colours and fonts taken from the look
 * that the Ui context supplies. Hover and enablement are not stored: the callbacks for them just
 * ask for a repaint, and paint queries both states afresh. A click is a release inside the bounds
 * while enabled, and its whole effect is to run onClick. The code here only reads `on`, so a click
 * does not toggle the button by itself.
 */
#include "lauvrin/editor/Button.h"

#include <algorithm>

namespace lauvrin::ui
{
namespace
{
constexpr float kFade = 0.35f;

// Text widths are what icons and margins leave over and go negative in narrow buttons: a check 4
// wide would give 4 - 4 - 8 = -8, held at 0.
int clampSize (int size)
{
    return std::max (0, size);
}
} // namespace

Button::Button (Ui& context, Style s, Icon i, juce::String text)
    : ui (context), style (s), icon (i), label (std::move (text))
{
    // Both calls are needed to leave the keyboard where it is: the first keeps focus off the
    // button, the second stops a click from passing it to a parent.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void Button::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void Button::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

// JUCE also calls this when a parent is enabled or disabled, so the look follows the whole chain.
void Button::enablementChanged()
{
    repaint();
}

bool Button::enabledAll() const
{
    // isEnabled() is false when the button or any parent is disabled.
    return isEnabled();
}

void Button::mouseUp (const juce::MouseEvent& e)
{
    // JUCE delivers mouse events to disabled components as well, so the test has to be made here.
    if (! enabledAll())
        return;
    // The release goes to the component that was pressed, wherever the pointer is by then; the
    // bounds test lets a user drag off to cancel. An unset onClick is passed over.
    const int x = e.getPosition().x, y = e.getPosition().y;
    if (x >= 0 && x < getWidth() && y >= 0 && y < getHeight() && onClick)
        onClick();
}

void Button::paint (juce::Graphics& g)
{
    const auto& t = ui.look();
    const bool enabled = enabledAll();
    const bool hovered = isMouseOver (false) && enabled;
    const auto faded = [enabled] (juce::Colour c) { return enabled ? c : c.withMultipliedAlpha (kFade); };
    // A fully transparent accentColour counts as none set, and the fallback is used.
    const auto accentOr = [this] (juce::Colour fallback)
    { return accentColour.getAlpha() != 0 ? accentColour : fallback; };
    const int w = getWidth(), h = getHeight();
    const float fw = static_cast<float> (w), fh = static_cast<float> (h);

    switch (style)
    {
        case Style::outline:
        {
            g.setColour (faded (hovered ? t.text : t.lineStrong));
            g.drawRoundedRectangle (0.5f, 0.5f, fw - 1.0f, fh - 1.0f, 6.0f, 1.0f);
            if (label.isEmpty())
            {
                drawIcon (g, icon, juce::Rectangle<float> (14.0f, 14.0f).withCentre ({ fw / 2, fh / 2 }),
                          faded (hovered ? t.text : t.textDim), 1.6f);
                break;
            }
            const bool withIcon = icon != Icon::none;
            const int p = withIcon ? 10 : 4;
            const int c = w - 2 * p;
            // The icon sits at the right and takes its width from the text: in a button 80 wide, c
            // is 60, the text gets 10..58 and the icon 58..70.
            const int i = withIcon ? std::min (c, 12) : 0;
            if (withIcon)
                drawIcon (g, icon, juce::Rectangle<float> (static_cast<float> (p + c - i), 0.0f, static_cast<float> (i), fh),
                          faded (t.textDim), 1.6f);
            g.setColour (faded (t.text));
            g.setFont (t.detailFont);
            g.drawFittedText (label, juce::Rectangle<int> (p, 0, clampSize (c - i), h),
                              withIcon ? juce::Justification::centredLeft : juce::Justification::centred, 1, 0.7f);
            break;
        }
        case Style::iconOnly:
        {
            const auto colour = on ? accentOr (t.accent) : hovered ? t.text : t.textFaint;
            drawIcon (g, icon, juce::Rectangle<float> (16.0f, 16.0f).withCentre ({ fw / 2, fh / 2 }), faded (colour), 1.5f);
            break;
        }
        case Style::circle:
        {
            g.setColour (faded (hovered ? t.text : t.line));
            g.drawEllipse (0.75f, 0.75f, fw - 1.5f, fh - 1.5f, 1.0f);
            if (icon == Icon::help)
            {
                g.setColour (faded (t.text));
                g.setFont (t.titleFont.withHeight (std::min (t.titleFont.getHeight(), 20.0f)));
                g.drawText ("?", juce::Rectangle<int> (0, 1, w, h), juce::Justification::centred, false);
            }
            else if (icon == Icon::gear)
                drawIcon (g, icon, juce::Rectangle<float> (16.0f, 16.0f).withCentre ({ fw / 2, fh / 2 }), faded (t.text), 1.3f);
            else
                drawIcon (g, icon, juce::Rectangle<float> (13.0f, 13.0f).withCentre ({ fw / 2, fh / 2 }), faded (t.text), 1.6f);
            break;
        }
        case Style::segment:
        {
            // The chosen segment is drawn inverted. The hover wash has alpha 0x14, 20 of 255; the
            // cast selects the byte overload of withAlpha over the float one.
            if (on)
                g.fillAll (t.text);
            else if (hovered)
                g.fillAll (t.text.withAlpha (static_cast<juce::uint8> (0x14)));
            g.setColour (on ? t.panel : accentOr (t.text));
            g.setFont (t.detailFont);
            g.drawFittedText (label, juce::Rectangle<int> (3, 0, clampSize (w - 6), h), juce::Justification::centred, 1,
                              0.65f);
            break;
        }
        case Style::check:
        {
            const int box = std::min (w, 14);
            const float x0 = static_cast<float> (box - 13) / 2.0f, y0 = static_cast<float> (h - 13) / 2.0f;
            if (on)
            {
                g.setColour (t.accent);
                g.fillRoundedRectangle (x0, y0, 13.0f, 13.0f, 2.5f);
                drawIcon (g, Icon::tick, { x0 + 1.5f, y0 + 1.5f, 10.0f, 10.0f }, t.onAccent, 1.8f);
            }
            else
            {
                g.setColour (hovered ? t.text : t.textDim);
                g.drawRoundedRectangle (x0 + 0.5f, y0 + 0.5f, 12.0f, 12.0f, 2.5f, 1.0f);
            }
            g.setColour (t.text);
            g.setFont (t.detailFont.withHeight (t.detailFont.getHeight() + 1.0f));
            g.drawText (label, juce::Rectangle<int> (box + 8, 0, clampSize (w - box - 8), h),
                        juce::Justification::centredLeft, true);
            break;
        }
        case Style::dashed:
        {
            g.setColour (t.lineStrong);
            // Dashes of 3 pixels every 6, the last cut at the edge: at a width of 20 they start at
            // 0, 6, 12 and 18, the last 2 wide.
            for (int x = 0; x < w; x += 6)
                g.fillRect (juce::Rectangle<float> (static_cast<float> (x), fh - 1.0f,
                                                    static_cast<float> (std::min (x + 3, w) - x), 1.0f));
            // At a width of 100 the icon takes 12, and the text starts at 30 and is 62 wide,
            // leaving 8 on the right.
            const int i = std::min (w - 16, 12);
            const auto colour = faded (hovered ? t.text : t.textDim);
            drawIcon (g, icon, { 8.0f, 0.0f, static_cast<float> (std::max (i, 0)), fh }, colour, 1.6f);
            g.setColour (colour);
            g.setFont (t.captionFont.withHeight (t.captionFont.getHeight() + 1.0f));
            g.drawText (label, juce::Rectangle<int> (18 + i, 0, clampSize (w - 26 - i), h),
                        juce::Justification::centredLeft, true);
            break;
        }
        case Style::pill:
        {
            // Held at 0 so that a button with no size yet does not give a negative rectangle.
            const juce::Rectangle<float> r (0.5f, 0.5f, std::max (fw - 1.0f, 0.0f), std::max (fh - 1.0f, 0.0f));
            if (on)
            {
                g.setColour (accentOr (t.accent));
                g.fillRoundedRectangle (r, 3.0f);
            }
            else
            {
                g.setColour (faded (hovered ? t.text : t.lineStrong));
                g.drawRoundedRectangle (r, 3.0f, 1.0f);
            }
            g.setColour (on ? t.panel : faded (hovered ? t.text : t.textDim));
            g.setFont (t.controlFont.withHeight (10.5f));
            g.drawText (label, getLocalBounds(), juce::Justification::centred, false);
            break;
        }
        default:
            break;
    }
}
} // namespace lauvrin::ui
