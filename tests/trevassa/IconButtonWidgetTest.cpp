// The header's icon buttons: their square, their hover and pressed looks, their clicks.
#include "WidgetTestSupport.h"

#include "support/Snapshot.h"
#include "tapedeck/widgets/IconButton.h"
#include "tapedeck/widgets/Palette.h"

#include <gtest/gtest.h>

using widgettest::mouseAt;

namespace
{
// The resting colours are written out here, while the hover and pressed colours are derived from
// the palette. A new resting look for the button has to be entered here too.
const juce::Colour body { 0xff3a352f };
const juce::Colour outline { 0xff5a5148 };

// The first and last columns on row y that are not fully transparent.
std::pair<int, int> paintedColumns (const juce::Image& image, int y)
{
    // A row with nothing painted gives { -1, -1 }, which cannot be mistaken for column 0.
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, y).getAlpha() > 0)
        {
            // Set once, at the first painted pixel, while last moves on with each one.
            first = first < 0 ? x : first;
            last = x;
        }
    return { first, last };
}
} // namespace

TEST (IconButtonWidget, TheSquareIsCentredAndTwoPixelsSmallerThanTheShorterSide)
{
    const struct
    {
        // For 40 by 30 the shorter side is 30, so the square is 28 wide and starts at (40 - 28) /
        // 2 = 6; its last column is 6 + 28 - 1 = 33. At 30 by 40 the spare height changes no
        // column, giving 1 to 28 again.
        int width, height, firstColumn, lastColumn;
    } cases[] = { { 30, 30, 1, 28 }, { 40, 30, 6, 33 }, { 30, 40, 1, 28 } };
    for (const auto& c : cases)
    {
        IconButton button (IconButton::next, "Next preset");
        button.setSize (c.width, c.height);
        const auto image = cskl::test::snapshot (button);
        EXPECT_EQ (paintedColumns (image, c.height / 2), std::make_pair (c.firstColumn, c.lastColumn)) << c.width;
    }
}

TEST (IconButtonWidget, HoverAndPressShowInFillAndOutline)
{
    IconButton button (IconButton::previous, "Previous preset");
    button.setSize (30, 30);
    button.setVisible (true);
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    const auto fillAt = juce::Point<int> (15, 4);   // above the glyph
    const auto outlineAt = juce::Point<int> (15, 1); // the top edge of the outline
    // Takes a new picture on each call, so it shows the state left by the mouse events sent so
    // far.
    auto check = [&] (const char* state, juce::Colour fill, juce::Colour edge)
    {
        const auto image = cskl::test::snapshot (button);
        cskl::test::savePng (image, juce::String ("icon_button_") + state);
        EXPECT_TRUE (widgettest::pixelNear (image, fillAt.x, fillAt.y, fill, 2)) << state;
        EXPECT_TRUE (widgettest::pixelNear (image, outlineAt.x, outlineAt.y, edge, 2)) << state;
    };

    check ("normal", body, outline);

    // The framework delivers mouse events through the Component interface.
    juce::Component& target = button;

    target.mouseEnter (mouseAt (button, { 15.0f, 15.0f }));
    check ("hovered", palette::accentM, palette::accentM.brighter (0.3f));

    // Pressing darkens the fill but keeps the hover outline. The click must wait for the release,
    // so the count is still 0 below.
    target.mouseDown (mouseAt (button, { 15.0f, 15.0f }, juce::ModifierKeys::leftButtonModifier));
    check ("pressed", palette::accentM.darker (0.2f), palette::accentM.brighter (0.3f));
    EXPECT_EQ (clicks, 0);

    target.mouseUp (mouseAt (button, { 15.0f, 15.0f }));
    EXPECT_EQ (clicks, 1);

    // x = 40 lies outside the 30-pixel button, as it would when the pointer has left.
    target.mouseExit (mouseAt (button, { 40.0f, 15.0f }));
    check ("after_exit", body, outline);
}

TEST (IconButtonWidget, EachKindDrawsItsGlyphInCream)
{
    const std::pair<int, const char*> kinds[] = { { IconButton::previous, "Previous preset" },
                                                  { IconButton::next, "Next preset" },
                                                  { IconButton::random, "Random: set everything to new, random values" },
                                                  { IconButton::help, "Window size and manual" } };
    for (const auto& [kind, tooltip] : kinds)
    {
        IconButton button (kind, tooltip);
        button.setSize (30, 30);
        EXPECT_EQ (button.getName(), tooltip);
        EXPECT_EQ (button.getTooltip(), tooltip);

        const auto image = cskl::test::snapshot (button);
        cskl::test::savePng (image, "icon_button_kind_" + juce::String (kind));
        // The area covers columns and rows 6 to 23, well inside the outline, so the cream counted
        // there belongs to the glyph.
        EXPECT_GT (widgettest::countNear (image, { 6, 6, 18, 18 }, palette::cream, 20), 5) << kind;
    }

    // In a 28-pixel square centred on (15, 15) the triangles span x 12.2 to 17.8: previous has
    // its tip on the left, next on the right.
    IconButton previous (IconButton::previous, "Previous preset");
    IconButton next (IconButton::next, "Next preset");
    previous.setSize (30, 30);
    next.setSize (30, 30);
    const auto left = cskl::test::snapshot (previous);
    const auto right = cskl::test::snapshot (next);
    // Column 13 lies near the tip of previous, where the triangle is cream at mid-height but too
    // narrow to reach row 10. Column 16 lies near the tall edge, so it is still cream at row 12;
    // the tolerance of 60 allows for softened edge pixels.
    EXPECT_TRUE (widgettest::pixelNear (left, 13, 15, palette::cream, 20));
    EXPECT_TRUE (widgettest::pixelNear (left, 16, 12, palette::cream, 60)); // near the tall right edge
    EXPECT_FALSE (widgettest::pixelNear (left, 13, 10, palette::cream, 60));
    // The same three points mirrored about x = 15: column 13 covers 13 to 14 and its mirror,
    // column 16, covers 16 to 17. Swapped glyphs would fail at the points off the middle row.
    EXPECT_TRUE (widgettest::pixelNear (right, 16, 15, palette::cream, 20));
    EXPECT_TRUE (widgettest::pixelNear (right, 13, 12, palette::cream, 60));
    EXPECT_FALSE (widgettest::pixelNear (right, 16, 10, palette::cream, 60));
}
