// The three palettes, the look lookup, the fonts and the menu look.
#include "support/UiTest.h"
#include "wendraxa/editor/EditorTexts.h"
#include "wendraxa/editor/Fonts.h"
#include "wendraxa/editor/MenuLook.h"
#include "wendraxa/editor/Palette.h"

#include <gtest/gtest.h>

namespace
{
using wnd::theme::palette;

// Flattens a palette to plain numbers, so one vector comparison checks nine colours and a failure
// prints them together. The order here must match the columns of the expected rows in the next
// test: a new colour goes at the same place in both.
std::vector<juce::uint32> colours(const wnd::theme::Palette& p)
{
    return {p.background.getARGB(), p.panel.getARGB(), p.line.getARGB(), p.lineStrong.getARGB(), p.text.getARGB(),
            p.textDim.getARGB(), p.textFaint.getARGB(), p.card.getARGB(), p.track.getARGB()};
}

TEST(WendraxaTheme, ThePalettesHoldTheLooksColours)
{
    // One row per look index, from 0 to 2. In the first row line and track have the same value,
    // 0xffd8cfc0, so a mix-up of those two shows only in the other rows.
    const std::vector<std::vector<juce::uint32>> expected = {
        {0xffefe9de, 0xfff4efe6, 0xffd8cfc0, 0xffc9bfae, 0xff2b2622, 0xff6b6258, 0xff9a9184, 0xfffbf8f2, 0xffd8cfc0},
        {0xff16151b, 0xff1b1a21, 0xff302e37, 0xff45424d, 0xffe9e4d8, 0xff8d8778, 0xff6c675d, 0xff0e0d12, 0xff35323d},
        {0xff070b16, 0xff0a1020, 0xff1b2640, 0xff2a3858, 0xffdce6f5, 0xff7d8aa3, 0xff56627a, 0xff060a14, 0xff1f2c48}};
    for (int look = 0; look < 3; ++look)
        EXPECT_EQ(colours(palette(look)), expected[static_cast<size_t>(look)]) << look;
    // Addresses are compared, not colours: an index out of range must give the very object of the
    // nearest look, so -1 ends at 0 and 7 ends at 2.
    EXPECT_EQ(&palette(-1), &palette(0));
    EXPECT_EQ(&palette(7), &palette(2));
}

TEST(WendraxaTheme, AccentsAndTextsAreFixed)
{
    namespace c = wnd::theme::colour;
    EXPECT_EQ(c::shuffle.getARGB(), 0xffc08a2bu);
    EXPECT_EQ(c::reverse.getARGB(), 0xff3aa98cu);
    EXPECT_EQ(c::pitch.getARGB(), 0xffa8338au);
    EXPECT_EQ(c::stretch.getARGB(), 0xff4a6fa8u);
    EXPECT_EQ(c::shape.getARGB(), 0xff7f9a2au);
    EXPECT_EQ(c::haloColour.getARGB(), 0xff8f7fc6u);
    EXPECT_EQ(c::hot.getARGB(), 0xffa83428u);
    EXPECT_EQ(c::pauseColour.getARGB(), 0xff5d7f96u);
    EXPECT_EQ(wnd::theme::kTitle, "Wendraxa");
    // The text holds a dash outside ASCII, written as its three UTF-8 bytes. CharPointer_UTF8 is
    // needed because the plain char constructor of juce::String expects ASCII.
    EXPECT_EQ(wnd::theme::kHint, juce::String(juce::CharPointer_UTF8("play, then pause \xe2\x80\x94 it talks back")));
    EXPECT_EQ(wnd::theme::kDot, juce::String(juce::CharPointer_UTF8(" \xc2\xb7 ")));
    EXPECT_EQ(wnd::theme::kFrost.getARGB(), 0xff9fc3d6u);
}

TEST(WendraxaTheme, TheLookIsFoundOnTheNearestParentAndElseTheLastOneFoundStays)
{
    // Parents are declared before their children, so the children are destroyed first. stray gets
    // neither a parent nor a property, which leaves the lookup nothing to find.
    juce::Component outer, inner, child, stray;
    outer.addChildComponent(inner);
    inner.addChildComponent(child);
    outer.getProperties().set("wndLook", 2);
    // Neither child nor inner has the property yet, so the search climbs two levels to outer.
    EXPECT_EQ(wnd::theme::lookOf(child), 2);
    inner.getProperties().set("wndLook", 1);
    // The search stops at the first component that has the property: the 1 on inner hides the 2 on
    // outer.
    EXPECT_EQ(wnd::theme::lookOf(child), 1);
    EXPECT_EQ(wnd::theme::lookOf(stray), 1); // nothing to find: the last look found
    // lookOf writes what it finds into the shared current look, and that is where the answer for
    // stray came from.
    EXPECT_EQ(wnd::theme::currentLook(), 1);
    outer.getProperties().set("wndLook", 0);
    // The search starts at the component itself, not at its parent. Finding 0 here also puts the
    // shared look back to 0 for the tests that follow.
    EXPECT_EQ(wnd::theme::lookOf(outer), 0);
}

TEST(WendraxaTheme, AlphaIsRoundedToAByte)
{
    const juce::Colour red(0xffff0000);
    // Alpha is clamped to 0 and the red channel is kept, not multiplied away.
    EXPECT_EQ(wnd::theme::withAlpha(red, -0.5).getARGB(), 0x00ff0000u);
    EXPECT_EQ(wnd::theme::withAlpha(red, 1.5).getARGB(), 0xffff0000u);
    EXPECT_EQ(wnd::theme::withAlpha(red, 0.45).getAlpha(), 115); // 114.75
    EXPECT_EQ(wnd::theme::withAlpha(red, 0.5).getAlpha(), 128);  // 127.5 rounds up
}

TEST(WendraxaTheme, TheFontsAreTheEmbeddedFacesAtTheirHeights)
{
    // The fonts live as long as some shared pointer to them does. The cases below hold references
    // into them, so this pointer has to outlive the cases.
    juce::SharedResourcePointer<wnd::theme::Fonts> fonts;
    struct Case
    {
        const juce::Font& font;
        const char* family;
        // The kerning is a share of the font's height: 0.08 at height 10 adds 0.8 to each
        // character's advance.
        float height, kerning;
    };
    const Case cases[] = {{fonts->title, "Fraunces", 34.0f, 0.0f},          {fonts->hint, "Fraunces", 17.0f, 0.0f},
                          {fonts->version, "Fraunces", 12.0f, 0.0f},        {fonts->heading, "Fraunces", 28.0f, 0.0f},
                          {fonts->rowTitle, "Fraunces", 19.0f, 0.0f},       {fonts->caption, "IBM Plex Mono", 10.0f, 0.08f},
                          {fonts->value, "IBM Plex Mono", 12.0f, 0.0f},     {fonts->label, "IBM Plex Mono", 11.0f, 0.0f},
                          {fonts->body, "Josefin Sans", 13.5f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.family);
        // Only the start is compared, so a name with a style after the family passes, while a
        // fallback face of another family fails.
        EXPECT_TRUE(c.font.getTypefaceName().startsWith(c.family)) << c.font.getTypefaceName();
        EXPECT_FLOAT_EQ(c.font.getHeight(), c.height);
        EXPECT_FLOAT_EQ(c.font.getExtraKerningFactor(), c.kerning);
    }
    // value and label share one family, so the check above cannot tell their weights apart; the
    // style name can.
    EXPECT_TRUE(fonts->value.getTypefaceStyle().containsIgnoreCase("semi"));
    EXPECT_FALSE(fonts->label.getTypefaceStyle().containsIgnoreCase("semi"));
}

TEST(WendraxaTheme, TheMenuLookTakesItsColoursAtRefresh)
{
    // The current look is state shared by the whole process. It is set before the menu look is
    // built, because the constructor already takes its colours from it.
    wnd::theme::currentLook() = 0;
    wnd::theme::MenuLook look;
    EXPECT_EQ(look.findColour(juce::PopupMenu::backgroundColourId), palette(0).panel);
    wnd::theme::currentLook() = 2;
    EXPECT_EQ(look.findColour(juce::PopupMenu::backgroundColourId), palette(0).panel); // not followed by itself
    look.refresh();
    const auto& p = palette(2);
    EXPECT_EQ(look.findColour(juce::PopupMenu::backgroundColourId), p.panel);
    EXPECT_EQ(look.findColour(juce::PopupMenu::textColourId), p.text);
    EXPECT_EQ(look.findColour(juce::PopupMenu::headerTextColourId), p.textDim);
    // A highlighted item swaps the two colours: its background takes the text colour and its text
    // the panel colour.
    EXPECT_EQ(look.findColour(juce::PopupMenu::highlightedBackgroundColourId), p.text);
    EXPECT_EQ(look.findColour(juce::PopupMenu::highlightedTextColourId), p.panel);
    EXPECT_FLOAT_EQ(look.getPopupMenuFont().getHeight(), 13.0f);
    // Put back by hand, or later tests would start with look 2.
    wnd::theme::currentLook() = 0;
}

TEST(WendraxaTheme, ShortcutTextSitsInsideTheItemsMargins)
{
    using wnd::theme::MenuLook;
    // The left side loses m + 1 and the right side m + 5, with one pixel off top and bottom. For x
    // = 10 and width 20 that is 10 + 2 = 12 and 20 - 8 = 12.
    EXPECT_EQ(MenuLook::shortcutArea({10, 20, 20, 24}), juce::Rectangle<int>(12, 21, 12, 22));   // m = 1
    EXPECT_EQ(MenuLook::shortcutArea({0, 0, 100, 24}), juce::Rectangle<int>(6, 1, 84, 22));      // m = 5
    // The margin stops growing at 5: the left side is still 6, and the width is 300 - 16 = 284.
    EXPECT_EQ(MenuLook::shortcutArea({0, 0, 300, 24}), juce::Rectangle<int>(6, 1, 284, 22));
    // Too small for its margins, the area ends with size zero, not a negative one.
    EXPECT_EQ(MenuLook::shortcutArea({0, 0, 4, 1}), juce::Rectangle<int>(1, 1, 0, 0));
}

TEST(WendraxaTheme, MenusOpenInsideTheTopLevelComponentOfTheirTarget)
{
    wnd::theme::MenuLook look;
    juce::Component top, middle, button;
    top.addChildComponent(middle);
    middle.addChildComponent(button);
    EXPECT_EQ(look.getParentComponentForMenuOptions(juce::PopupMenu::Options().withTargetComponent(&button)), &top);
    // A parent named in the options is taken as it is, without climbing on to top.
    EXPECT_EQ(look.getParentComponentForMenuOptions(juce::PopupMenu::Options().withParentComponent(&middle)), &middle);
    // With neither target nor parent the answer is null, and JUCE then opens the menu as a window
    // of its own on the desktop.
    EXPECT_EQ(look.getParentComponentForMenuOptions(juce::PopupMenu::Options()), nullptr);
}
} // namespace
