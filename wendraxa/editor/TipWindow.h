#pragma once

#include "wendraxa/editor/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The tip cards: a rounded card with an arrow towards the mouse, the tip's title, its
// explanation and the manual chapter it comes from, in the current look.
namespace wnd::tips
{
struct Placement
{
    juce::Rectangle<int> bounds; // the tip window, in the parent's coordinates
    int arrowX = 0;              // x of the arrow tip, in window coordinates
    bool below = false;          // the card hangs below the mouse, its arrow pointing up
};

// Measures, places and draws a card.
struct Painter
{
    // Where the window goes for a mouse at pos inside area (both in the parent's coordinates).
    Placement place(const juce::String& tipText, juce::Point<int> pos, juce::Rectangle<int> area) const;
    // The explanation laid out in the body font, wrapped at maxWidth.
    juce::TextLayout body(const juce::String& text, float maxWidth, juce::Colour colour) const;
    void draw(juce::Graphics& g, const juce::String& tipText, int width, int height, int arrowX, bool below) const;

    juce::SharedResourcePointer<theme::Fonts> fonts;
};

// The tip window's look: keeps the last placement for the painting that follows it.
class TipLook : public juce::LookAndFeel_V4
{
public:
    explicit TipLook(juce::Component* owner);

    juce::Rectangle<int> getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;

    juce::Component* owner;
    Painter painter;
    int arrowX = 0;
    bool below = false;
};

// The tooltip window of the Wendraxa window. The tip of the component under the mouse is the
// one found by position (tipAt), else the nearest tag on the way up to the window.
class Window : public juce::TooltipWindow
{
public:
    Window(juce::Component* parent, int delayMs);
    ~Window() override;

    juce::String getTipFor(juce::Component& component) override;

    std::function<juce::String(juce::Component&, juce::Point<int>)> tipAt;
    std::unique_ptr<TipLook> look;
};
} // namespace wnd::tips
