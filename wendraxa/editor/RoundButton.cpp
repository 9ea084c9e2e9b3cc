/*
 * Draws a round button from vector strokes and runs a callback when a left press is released over
 * it. The icon name selects both the tip and the drawing. Hover is not stored: entering and
 * leaving just ask for a repaint, and paint works out the hover and enabled state afresh.
 */
#include "wendraxa/editor/RoundButton.h"

#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/TipTag.h"

#include <cmath>

namespace wnd::ui
{
RoundButton::RoundButton(const juce::String& iconName, std::function<void()> click)
    : icon(iconName), onClick(std::move(click))
{
    tips::tag(*this, icon);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

RoundButton::~RoundButton() = default;

void RoundButton::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void RoundButton::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void RoundButton::mouseUp(const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        return;
    // JUCE sends the release to the component that took the press, wherever the pointer is by
    // then, so dragging off before letting go cancels the click. The test uses the bounding
    // rectangle, not the circle.
    const auto at = event.getPosition();
    if (at.x >= 0 && at.y >= 0 && at.x < getWidth() && at.y < getHeight() && onClick)
        onClick();
}

juce::Path RoundButton::iconPath(const juce::String& name)
{
    juce::Path path;
    const auto mirrored = name == "redo";
    if (name == "undo" || mirrored)
    {
        // Redo is undo mirrored about the middle of the box: the arrow tip at 3.5 moves to 12.5,
        // and heights stay as they are.
        const auto x = [mirrored](float v) { return mirrored ? 16.0f - v : v; };
        path.startNewSubPath(x(6.5f), 3.5f);
        path.lineTo(x(3.5f), 6.5f);
        path.lineTo(x(6.5f), 9.5f);
        path.startNewSubPath(x(3.5f), 6.5f);
        path.lineTo(x(10.0f), 6.5f);
        path.cubicTo(x(14.0f), 6.5f, x(14.0f), 13.0f, x(10.0f), 13.0f);
        path.lineTo(x(7.0f), 13.0f);
    }
    else if (name == "settings")
    {
        // Eight teeth: the wheel alternates between the outer and the inner radius every π/8.
        const auto point = [](double angle, double radius)
        {
            // Angle 0 points straight up and grows clockwise, since y runs downward on screen.
            return juce::Point<float>(static_cast<float>(8.0 + radius * std::sin(angle)),
                                      static_cast<float>(8.0 - radius * std::cos(angle)));
        };
        const double step = juce::MathConstants<double>::pi / 8.0;
        path.startNewSubPath(point(0.0, 7.6));
        path.lineTo(point(step, 7.6));
        // Each round draws a radial edge and then one flat: k = 1 drops to 5.6, k = 2 rises back
        // to 7.6. The last flat ends at the full turn on the inner radius, and closing the path
        // adds the missing edge.
        for (int k = 1; k <= 15; ++k)
        {
            const double radius = (k % 2 == 1) ? 5.6 : 7.6;
            path.lineTo(point(k * step, radius));
            path.lineTo(point((k + 1) * step, radius));
        }
        path.closeSubPath();
        path.addEllipse(8.0f - 2.4f, 8.0f - 2.4f, 4.8f, 4.8f);
    }
    else if (name == "close")
    {
        path.startNewSubPath(10.0f, 4.0f);
        path.lineTo(6.0f, 8.0f);
        path.lineTo(10.0f, 12.0f);
    }
    else
    {
        // Any other name gets this right-pointing chevron, "open" among them.
        path.startNewSubPath(6.0f, 4.0f);
        path.lineTo(10.0f, 8.0f);
        path.lineTo(6.0f, 12.0f);
    }
    return path;
}

void RoundButton::paint(juce::Graphics& g)
{
    const auto& p = theme::palette(theme::lookOf(*this));
    const bool enabled = !enabledWhen || enabledWhen();
    const bool hover = isMouseOver(false);
    const float a = enabled ? 1.0f : 0.35f;

    const auto ring = (enabled && hover) ? p.text : p.line;
    g.setColour(ring.withMultipliedAlpha(a));
    g.drawEllipse(getLocalBounds().toFloat().reduced(0.75f), 1.0f);

    g.setColour(p.text.withAlpha(a));
    if (icon == "help")
    {
        // The question mark is text and returns early, because iconPath would give it the chevron.
        g.setFont(fonts->rowTitle.withHeight(20.0f));
        g.drawText("?", juce::Rectangle<int>(0, 1, getWidth(), getHeight()), juce::Justification::centred, false);
        return;
    }

    const bool settings = icon == "settings";
    const float scale = settings ? 1.0f : 0.8125f;
    // Scaling happens with the design box's centre at the origin, so the icon stays centred; at
    // 0.8125 the 16 units become 13.
    const auto placed = juce::AffineTransform::translation(-8.0f, -8.0f)
                            .scaled(scale)
                            .translated(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f);
    auto path = iconPath(icon);
    path.applyTransform(placed);
    // Stroked after the transform, so the line width does not shrink with the icon.
    g.strokePath(path, juce::PathStrokeType(settings ? 1.3f : 1.6f, juce::PathStrokeType::curved,
                                            juce::PathStrokeType::rounded));
}
} // namespace wnd::ui
