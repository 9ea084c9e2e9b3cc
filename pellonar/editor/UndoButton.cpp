/*
 * Draws two editor keys as JUCE buttons, one with an arrow and one with a question mark. Both
 * constructors set focus, cursor and title through quietButton. Both paint methods draw the cap
 * first and the glyph over it, one unit lower while pressed.
 */
#include "pellonar/editor/UndoButton.h"

namespace pln::ui
{
using namespace pln::theme;

namespace
{
const juce::Colour kDisabledArrow { 0xffa9b0a5 };

void quietButton (juce::Button& button, const juce::String& title)
{
    // Neither tabbing nor clicking moves keyboard focus here, so whatever held it keeps receiving
    // keys.
    button.setWantsKeyboardFocus (false);
    button.setMouseClickGrabsKeyboardFocus (false);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    button.setTitle (title);
}
} // namespace

UndoButton::UndoButton (const juce::String& k) : juce::Button (k), kind (k)
{
    // Any kind other than exactly "redo" gives an undo key, here and in paintButton.
    quietButton (*this, kind == "redo" ? "Redo" : "Undo");
}

juce::Path UndoButton::arrow (bool redo)
{
    juce::Path p;
    p.startNewSubPath (6.5f, 3.5f);
    p.lineTo (3.5f, 6.5f);
    p.lineTo (6.5f, 9.5f);
    p.startNewSubPath (3.5f, 6.5f);
    p.lineTo (10.0f, 6.5f);
    p.cubicTo (14.0f, 6.5f, 14.0f, 13.0f, 10.0f, 13.0f);
    p.lineTo (7.0f, 13.0f);
    // Maps x to 16 - x, so the tip at 3.5 lands on 12.5, still inside the box.
    if (redo)
        p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (16.0f, 0.0f));
    return p;
}

void UndoButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool enabled = isEnabled();
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // A disabled key shows neither press nor hover.
    const bool pressed = down && enabled;
    drawCap (g, { 0.0f, 0.0f, w, h }, pressed, highlighted && enabled);

    auto path = arrow (kind == "redo");
    // 0.875 shrinks the 16-unit box to 14, hence the 7 that centres it.
    path.applyTransform (juce::AffineTransform::scale (0.875f).translated (w / 2.0f - 7.0f, h / 2.0f - 7.0f + (pressed ? 0.5f : -0.5f)));
    g.setColour (! enabled ? kDisabledArrow : (pressed ? desk::cap : desk::ink));
    g.strokePath (path, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Only a reference is kept, so the Riso must outlive this button.
Help::Help (const Riso& riso) : juce::Button ("Manual"), theme (riso)
{
    quietButton (*this, "Manual");
}

void Help::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    drawCap (g, { 0.0f, 0.0f, w, h }, down, highlighted);
    g.setColour (down ? desk::cap : desk::ink);
    g.setFont (Riso::sized (theme.medium, 13.0f, 0.0f));
    g.drawText ("?", juce::Rectangle<float> (0.0f, down ? 0.5f : -0.5f, w, h), juce::Justification::centred, false);
}
} // namespace pln::ui
