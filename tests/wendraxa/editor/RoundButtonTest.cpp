// The round icon buttons: when they click and how each icon looks.
#include "support/Snapshot.h"
#include "support/UiTest.h"
#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/RoundButton.h"
#include "wendraxa/editor/TipTag.h"

#include <gtest/gtest.h>

namespace
{
// The tests pass mouse events straight to the button's handlers, so no window or message loop is
// needed. The counter is declared before the button, so it exists before the callback can reach it
// and is destroyed after the button.
struct Rig
{
    Rig()
    {
        button.setBounds(0, 0, 32, 32);
    }
    int clicks = 0;
    wnd::ui::RoundButton button{"undo", [this] { ++clicks; }};
};

TEST(WendraxaRoundButton, ItClicksOnALeftReleaseInsideItOnly)
{
    struct Case
    {
        const char* name;
        juce::Point<float> at;
        juce::ModifierKeys mods;
        int clicks;
    };
    // The button spans 0 up to but not including 32 on both axes: a release at (0, 0) is inside,
    // while x = 32 or y = 32 is already outside.
    const Case cases[] = {
        {"inside", {16.0f, 16.0f}, juce::ModifierKeys::leftButtonModifier, 1},
        {"top left corner", {0.0f, 0.0f}, juce::ModifierKeys::leftButtonModifier, 1},
        {"right of it", {32.0f, 16.0f}, juce::ModifierKeys::leftButtonModifier, 0},
        {"below it", {16.0f, 32.0f}, juce::ModifierKeys::leftButtonModifier, 0},
        {"left of it", {-1.0f, 16.0f}, juce::ModifierKeys::leftButtonModifier, 0},
        {"right click", {16.0f, 16.0f}, juce::ModifierKeys::rightButtonModifier, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig;
        // The press is at the centre in every case, so only the release point or the mouse button
        // decides the result. A fresh rig per case starts the count at zero.
        rig.button.mouseDown(uitest::mouseAt(rig.button, {16.0f, 16.0f}, c.mods));
        rig.button.mouseUp(uitest::mouseAt(rig.button, c.at, c.mods));
        EXPECT_EQ(rig.clicks, c.clicks);
    }
}

TEST(WendraxaRoundButton, ADisabledButtonStillClicksAndIsDrawnFaint)
{
    Rig rig;
    juce::Component parent;
    parent.getProperties().set("wndLook", 0);
    parent.setBounds(0, 0, 32, 32);
    parent.addAndMakeVisible(rig.button);
    // Each call paints into a new image, so the pictures taken before and after the change of
    // state can be compared. The fill uses the same look, 0, that the parent carries as its
    // property.
    const auto paint = [&]
    {
        juce::Image image(juce::Image::ARGB, 32, 32, true);
        juce::Graphics g(image);
        g.fillAll(wnd::theme::palette(0).background);
        parent.paintEntireComponent(g, true);
        return image;
    };

    const auto enabled = paint();
    rig.button.enabledWhen = [] { return false; };
    // No press comes before this release: the release alone has to count as the click, even while
    // enabledWhen returns false.
    rig.button.mouseUp(uitest::mouseAt(rig.button, {16.0f, 16.0f}));
    EXPECT_EQ(rig.clicks, 1);
    const auto disabled = paint();

    // The darkest glyph pixel: full text colour when enabled, blended at 0.35 when not.
    const auto darkest = [](const juce::Image& image)
    {
        // Starts at the highest possible brightness, so the first darker pixel replaces it. The
        // minimum finds the glyph only where the text is darker than the background; a look with
        // light text would need the maximum.
        float least = 1.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                least = std::min(least, image.getPixelAt(x, y).getBrightness());
        return least;
    };
    const auto& p = wnd::theme::palette(0);
    EXPECT_NEAR(darkest(enabled), p.text.getBrightness(), 0.08f);
    // The blend starts at the background and goes 35% of the way to the text. With greys of
    // brightness 1.0 and 0.2 that would be 1.0 - 0.35 * 0.8 = 0.72. The tolerance leaves room for
    // antialiased edges.
    const float expected = p.background.interpolatedWith(p.text, 0.35f).getBrightness();
    EXPECT_NEAR(darkest(disabled), expected, 0.08f);
}

TEST(WendraxaRoundButton, ItIsTaggedWithItsIconAndTakesNoFocus)
{
    Rig rig;
    EXPECT_EQ(wnd::tips::tagOf(rig.button), "undo");
    EXPECT_FALSE(rig.button.getWantsKeyboardFocus());
    EXPECT_FALSE(rig.button.getMouseClickGrabsKeyboardFocus());
}

TEST(WendraxaRoundButton, UnknownIconsAreTheRightChevron)
{
    const auto right = wnd::ui::RoundButton::iconPath("open");
    EXPECT_EQ(wnd::ui::RoundButton::iconPath("anything").toString(), right.toString());
    EXPECT_EQ(right.getBounds(), juce::Rectangle<float>(6.0f, 4.0f, 4.0f, 8.0f));
    // Both chevrons fill the same box, centred on x = 6 + 4 / 2 = 8, so this checks the size and
    // place of "close" but not which way it points.
    EXPECT_EQ(wnd::ui::RoundButton::iconPath("close").getBounds(), juce::Rectangle<float>(6.0f, 4.0f, 4.0f, 8.0f));
    // Redo is undo mirrored about x = 8.
    const auto undo = wnd::ui::RoundButton::iconPath("undo").getBounds();
    const auto redo = wnd::ui::RoundButton::iconPath("redo").getBounds();
    // Mirroring turns x into 16 - x and swaps the edges: a right edge at 13 would become a left
    // edge at 3.
    EXPECT_FLOAT_EQ(redo.getX(), 16.0f - undo.getRight());
    EXPECT_FLOAT_EQ(redo.getY(), undo.getY());
    // The wheel reaches out to radius 7.6.
    const auto wheel = wnd::ui::RoundButton::iconPath("settings").getBounds();
    // The centre is at y = 8, so the wheel runs from 8 - 7.6 = 0.4 to 8 + 7.6 = 15.6.
    EXPECT_NEAR(wheel.getY(), 0.4f, 1e-4f);
    EXPECT_NEAR(wheel.getBottom(), 15.6f, 1e-4f);
}

TEST(WendraxaRoundButton, EveryIconInEveryLook)
{
    const char* icons[] = {"undo", "redo", "settings", "help", "open", "close"};
    const char* looks[] = {"ink", "glass", "signal"};
    for (int look = 0; look < 3; ++look)
    {
        juce::Component sheet;
        sheet.getProperties().set("wndLook", look);
        sheet.setBounds(0, 0, 6 * 40, 40);
        std::vector<std::unique_ptr<wnd::ui::RoundButton>> buttons;
        for (int i = 0; i < 6; ++i)
        {
            // The buttons are held by pointer because a component cannot be copied or moved, and
            // the sheet refers to each one by address. The null callback is fine here, as nothing
            // is clicked.
            buttons.push_back(std::make_unique<wnd::ui::RoundButton>(icons[i], nullptr));
            buttons.back()->setBounds(4 + 40 * i, 4, 32, 32);
            sheet.addAndMakeVisible(*buttons.back());
        }
        buttons[1]->enabledWhen = [] { return false; };
        juce::Image image(juce::Image::ARGB, sheet.getWidth(), sheet.getHeight(), true);
        {
            // The graphics context lives in its own block so that drawing has ended before the
            // image is saved and its pixels are read.
            juce::Graphics g(image);
            g.fillAll(wnd::theme::palette(look).background);
            sheet.paintEntireComponent(g, true);
        }
        cskl::test::savePng(image, juce::String("wendraxa-round-buttons-") + looks[look]);
        const auto& p = wnd::theme::palette(look);
        for (int i = 0; i < 6; ++i)
        {
            SCOPED_TRACE(icons[i]);
            // The middle 14 by 14 pixels of the button, 9 in from each edge. For i = 1 the button
            // starts at x = 44, so the area starts at 53.
            const juce::Rectangle<int> inner(4 + 40 * i + 9, 13, 14, 14);
            EXPECT_GT(uitest::countNear(image, inner, i == 1 ? p.background.interpolatedWith(p.text, 0.35f) : p.text, 40), 3);
        }
    }
}
} // namespace
