/*
 * Chooses the tip for the component under the mouse, then measures, places and paints its card.
 * The window finds the text, its look computes the bounds and remembers the arrow, and the painter
 * draws with those values. Measuring and drawing share the same margins, so a changed number in
 * one has to be matched in the other.
 */
#include "wendraxa/editor/TipWindow.h"

#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/TipCards.h"
#include "wendraxa/editor/TipTag.h"
#include "wendraxa/editor/TipsSwitch.h"

#include <cmath>

namespace wnd::tips
{
namespace
{
float lineWidth(const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat(text);
}
} // namespace

juce::TextLayout Painter::body(const juce::String& text, float maxWidth, juce::Colour colour) const
{
    juce::AttributedString string;
    string.setLineSpacing(3.0f);
    string.setJustification(juce::Justification::left);
    string.setWordWrap(juce::AttributedString::byWord);
    string.append(text, fonts->body, colour);
    juce::TextLayout layout;
    layout.createLayout(string, maxWidth);
    return layout;
}

// The card is w wide and d high; the window adds 8 px on each side and 24 px in height for shadow
// and arrow. Text narrower than 124 gives a card of 150, 200 gives 226, and long text stops at
// 300.
Placement Painter::place(const juce::String& tipText, juce::Point<int> pos, juce::Rectangle<int> area) const
{
    const auto parts = split(tipText);
    const float bodyW = lineWidth(fonts->body, parts.explanation);
    const float titleW = lineWidth(fonts->value.withHeight(11.5f), parts.title);
    const float manualW = lineWidth(fonts->label.withHeight(10.5f), parts.manual);

    const float u = std::max(std::min(bodyW, 276.0f), std::max(titleW, manualW));
    const int c = static_cast<int>(std::ceil(u));
    const int w = c < 124 ? 150 : std::min(c, 274) + 26;

    // The wrap width w - 24 equals the W - 40 used in draw(), as the window is w + 16 wide. If
    // they differed, lines could break elsewhere and miss the measured height. Colour does not
    // matter here.
    const float hB = body(parts.explanation, static_cast<float>(w - 24), juce::Colours::black).getHeight();
    int d = static_cast<int>(std::ceil(hB)) + 40;
    if (parts.manual.isNotEmpty())
        d += 22;

    Placement result;
    const int width = w + 16;
    const int height = d + 24;

    // Above the mouse is preferred; the window then ends 2 px over it. Without room at the top it
    // flips below.
    int y = pos.y - d - 26;
    if (y < area.getY() + 2)
    {
        result.below = true;
        y = pos.y + 14;
    }
    y = std::min(y, area.getY() + 2 + std::max(0, area.getHeight() - 4) - height);

    const int low = area.getX() + 2;
    const int high = area.getX() + 2 + std::max(0, area.getWidth() - 4) - width;
    int x = pos.x - width / 2;
    // jlimit needs low <= high, which fails when the area is narrower than the window; the left
    // edge wins then.
    x = high < low ? low : juce::jlimit(low, high, x);

    // Keeps the arrow, 8 px to either side of its tip, off the rounded corners: a 150 px card
    // allows 23 to 143.
    result.arrowX = juce::jlimit(23, w - 7, pos.x - x);
    result.bounds = {x, y, width, height};
    return result;
}

void Painter::draw(juce::Graphics& g, const juce::String& tipText, int width, int height, int arrowX, bool below) const
{
    const auto& p = theme::palette(theme::currentLook());
    const auto parts = split(tipText);
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const float R = W - 8.0f;
    const float T = below ? 16.0f : 8.0f;
    const float B = below ? H - 8.0f : H - 16.0f;
    const float ax = static_cast<float>(arrowX);

    // The outline runs clockwise from the top left, with the arrow spliced into the top or bottom
    // edge, so shadow, fill and border follow one shape.
    juce::Path card;
    card.startNewSubPath(15.0f, T);
    if (below)
    {
        card.lineTo(ax - 8.0f, 16.0f);
        card.lineTo(ax, 8.0f);
        card.lineTo(ax + 8.0f, 16.0f);
    }
    card.lineTo(R - 7.0f, T);
    card.quadraticTo(R, T, R, T + 7.0f);
    card.lineTo(R, B - 7.0f);
    card.quadraticTo(R, B, R - 7.0f, B);
    if (!below)
    {
        card.lineTo(ax + 8.0f, B);
        card.lineTo(ax, B + 8.0f);
        card.lineTo(ax - 8.0f, B);
    }
    card.lineTo(15.0f, B);
    card.quadraticTo(8.0f, B, 8.0f, B - 7.0f);
    card.lineTo(8.0f, T + 7.0f);
    card.quadraticTo(8.0f, T, 15.0f, T);
    card.closeSubPath();

    juce::DropShadow(juce::Colour(0x29000000), 9, {0, 3}).drawForPath(g, card);
    g.setColour(p.card);
    g.fillPath(card);
    g.setColour(p.line);
    g.strokePath(card, juce::PathStrokeType(1.0f));

    g.setColour(p.text);
    g.setFont(fonts->value.withHeight(11.5f));
    g.drawText(parts.title, juce::Rectangle<float>(20.0f, T + 10.0f, W - 40.0f, 16.0f),
               juce::Justification::centredLeft, false);

    const auto layout = body(parts.explanation, W - 40.0f, p.text);
    const float hB = layout.getHeight();
    layout.draw(g, {20.0f, T + 30.0f, W - 40.0f, hB + 1.0f});

    if (parts.manual.isEmpty())
        return;
    g.setColour(p.line);
    if (width > 40)
        g.fillRect(juce::Rectangle<float>(20.0f, std::floor(T + 30.0f + hB + 7.0f), W - 40.0f, 1.0f));
    g.setColour(p.textFaint);
    g.setFont(fonts->label.withHeight(10.5f));
    g.drawText(parts.manual, juce::Rectangle<float>(20.0f, T + 30.0f + hB + 10.0f, W - 40.0f, 14.0f),
               juce::Justification::centredLeft, false);
}

TipLook::TipLook(juce::Component* tipWindow) : owner(tipWindow)
{
}

juce::Rectangle<int> TipLook::getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                               juce::Rectangle<int> parentArea)
{
    // Arrow and side are kept because drawTooltip() receives neither; bounds must therefore be
    // computed before painting.
    const auto placed = painter.place(tipText, screenPos, parentArea);
    arrowX = placed.arrowX;
    below = placed.below;
    return placed.bounds;
}

void TipLook::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    if (owner != nullptr)
        theme::lookOf(*owner);
    painter.draw(g, text, width, height, arrowX, below);
}

Window::Window(juce::Component* parent, int delayMs)
    : juce::TooltipWindow(parent, delayMs), look(std::make_unique<TipLook>(this))
{
    setName("tooltip");
    setOpaque(false);
    setLookAndFeel(look.get());
}

Window::~Window()
{
    // Detached first, so the window never refers to a look that is already destroyed.
    setLookAndFeel(nullptr);
    look.reset();
    tipAt = nullptr;
}

juce::String Window::getTipFor(juce::Component& component)
{
    if (!enabled() || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return {};

    // An id found by position is final: even if it has no card, the tags are not tried.
    if (tipAt)
    {
        const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
        const auto local = component.getLocalPoint(nullptr, mouse).roundToInt();
        if (const auto id = tipAt(component, local); id.isNotEmpty())
            return text(id);
    }

    // The walk stops before the window's parent, so a tag on that parent itself is not used.
    for (auto* c = &component; c != nullptr && c != getParentComponent(); c = c->getParentComponent())
        if (const auto id = tagOf(*c); id.isNotEmpty())
            return text(id);
    return {};
}
} // namespace wnd::tips
