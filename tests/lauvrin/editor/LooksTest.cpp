// The three looks, value by value as the design gives them, the menu look that carries a look
// into popup menus, and the looks' typefaces shared by every window of the process.
#include "EditorRig.h"

#include "lauvrin/editor/MenuLook.h"

namespace lvrtest
{
namespace
{
using lauvrin::theme::Theme;
using lauvrin::theme::Themes;

// One field of a Theme with its expected value in each look. The pointer to member lets a single
// loop read the same field from all three Theme objects; `field` serves only to name the row in a
// failure message.
struct ColourRow
{
    const char* field;
    juce::Colour Theme::*member;
    juce::uint32 ink, glass, signal;
};

// Values are written alpha first, as getARGB returns them. Only eyeRim is translucent: 0xD9, 0xBF
// and 0x80 are about 85, 75 and 50 percent. A colour added to Theme is checked here only once it
// has a row.
const ColourRow colourTable[] = {
    { "background", &Theme::background, 0xFFEFE9DE, 0xFF16151B, 0xFF070B16 },
    { "eyeFill", &Theme::eyeFill, 0xFFEFE9DE, 0xFF0E0D12, 0xFF060A14 },
    { "eyeRim", &Theme::eyeRim, 0xD92B2622, 0xBFC9A86A, 0x8078AAE6 },
    { "eyeArc", &Theme::eyeArc, 0xFF2B2622, 0xFFF3E3B8, 0xFF7FE0FF },
    { "eyeFlash", &Theme::eyeFlash, 0xFFEFE9DE, 0xFFFFF6E2, 0xFF78C8FF },
    { "titleColour", &Theme::titleColour, 0xFF2B2622, 0xFFE9E4D8, 0xFFDCE6F5 },
    { "hintColour", &Theme::hintColour, 0xFF6B6258, 0xFF8D8778, 0xFF7D8AA3 },
    { "versionColour", &Theme::versionColour, 0xFF8F877C, 0xFF6C675D, 0xFF56627A },
    { "panel", &Theme::panel, 0xFFF4EFE6, 0xFF1B1A21, 0xFF0A1020 },
    { "line", &Theme::line, 0xFFD8CFC0, 0xFF302E37, 0xFF1B2640 },
    { "lineStrong", &Theme::lineStrong, 0xFFC9BFAE, 0xFF45424D, 0xFF2A3858 },
    { "text", &Theme::text, 0xFF2B2622, 0xFFE9E4D8, 0xFFDCE6F5 },
    { "textDim", &Theme::textDim, 0xFF6B6258, 0xFF8D8778, 0xFF7D8AA3 },
    { "textFaint", &Theme::textFaint, 0xFF9A9184, 0xFF6C675D, 0xFF56627A },
    { "accent", &Theme::accent, 0xFFA8452E, 0xFFC9A86A, 0xFF7FE0FF },
    { "lockedRow", &Theme::lockedRow, 0xFFEBE3D5, 0xFF24222B, 0xFF101A30 },
    { "thumb", &Theme::thumb, 0xFFFBF8F2, 0xFF0E0D12, 0xFF060A14 },
    { "track", &Theme::track, 0xFFD8CFC0, 0xFF35323D, 0xFF1F2C48 },
    { "onAccent", &Theme::onAccent, 0xFFF4EFE6, 0xFF16151B, 0xFF070B16 },
};

struct FontSpec
{
    // Compared with what faceOf returns, so it is spelt as family, a space, then style.
    const char* face; // "Fraunces Italic", "Josefin Sans SemiBold", ...
    float height;
    // Extra spacing as a proportion of the font's height, not in pixels: 0.5 at height 19 adds 9.5
    // pixels after a character.
    float kerning;
};

struct FontRow
{
    const char* field;
    juce::Font Theme::*member;
    // In the order of the Themes index, so looks[2] belongs to themes[2].
    FontSpec looks[3];
};

const FontRow fontTable[] = {
    { "titleFont", &Theme::titleFont,
      { { "Fraunces Italic", 34, 0 }, { "Josefin Sans SemiBold", 19, 0.5f }, { "IBM Plex Mono SemiBold", 15, 0.35f } } },
    { "hintFont", &Theme::hintFont,
      { { "Fraunces Italic", 17, 0 }, { "Josefin Sans Regular", 14, 0.22f }, { "IBM Plex Mono Regular", 12.5f, 0.16f } } },
    { "versionFont", &Theme::versionFont,
      { { "Fraunces Italic", 12, 0 }, { "Josefin Sans Regular", 12, 0.1f }, { "IBM Plex Mono Regular", 10.5f, 0.05f } } },
    { "hoodTitleFont", &Theme::hoodTitleFont,
      { { "Fraunces Italic", 28, 0 }, { "Josefin Sans SemiBold", 17, 0.25f }, { "IBM Plex Mono SemiBold", 15, 0.35f } } },
    { "nameFont", &Theme::nameFont,
      { { "Fraunces Italic", 19, 0 }, { "Josefin Sans SemiBold", 15, 0.18f }, { "IBM Plex Mono SemiBold", 13.5f, 0.12f } } },
    { "captionFont", &Theme::captionFont,
      { { "IBM Plex Mono Regular", 10, 0.08f }, { "Josefin Sans Regular", 11, 0.15f }, { "IBM Plex Mono Regular", 10, 0.08f } } },
    { "controlFont", &Theme::controlFont,
      { { "IBM Plex Mono SemiBold", 12, 0 }, { "Josefin Sans SemiBold", 13, 0.05f }, { "IBM Plex Mono SemiBold", 12, 0 } } },
    { "detailFont", &Theme::detailFont,
      { { "IBM Plex Mono Regular", 11, 0.04f }, { "Josefin Sans Regular", 12.5f, 0.12f }, { "IBM Plex Mono Regular", 11, 0.06f } } },
    { "menuFont", &Theme::menuFont,
      { { "IBM Plex Mono Regular", 13, 0 }, { "Josefin Sans Regular", 14, 0.06f }, { "IBM Plex Mono Regular", 13, 0 } } },
};

// Asks the typeface the font really resolved to. A family "X SemiBold" of style "Regular" first
// reads "X SemiBold Regular" and is shortened to "X SemiBold", while "Fraunces Italic" passes
// unchanged. Without a typeface the text is empty and matches no row, so the test fails instead of
// crashing.
juce::String faceOf (const juce::Font& font)
{
    auto typeface = font.getTypefacePtr();
    if (typeface == nullptr)
        return {};
    // Some faces carry their weight in the family name and call the style "Regular".
    return (typeface->getName() + " " + typeface->getStyle()).replace ("SemiBold Regular", "SemiBold");
}

// The brightest pixel of an area: the full colour of thin, anti-aliased text on a dark ground.
juce::Colour brightest (const juce::Image& image, juce::Rectangle<int> area)
{
    // Starts as transparent black, whose brightness is 0. The strict comparison keeps the first of
    // equally bright pixels, and an empty or wholly black area returns this starting colour.
    juce::Colour best;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() > best.getPerceivedBrightness())
                best = image.getPixelAt (x, y);
    return best;
}

// The pixel is `ink` laid over `ground` with some coverage (the same in every channel).
bool blendOf (juce::Colour pixel, juce::Colour ground, juce::Colour ink)
{
    // Solves pixel = ground + coverage × (ink − ground) for one channel. With ground 10 and ink
    // 220, a pixel of 115 gives 105 / 210 = 0.5. The bytes are promoted to int before subtracting,
    // so an ink darker than its ground works too, but the two must differ in every channel or the
    // divisor is zero.
    const auto coverage = [] (juce::uint8 p, juce::uint8 g, juce::uint8 i)
    { return static_cast<float> (p - g) / static_cast<float> (i - g); };
    const float r = coverage (pixel.getRed(), ground.getRed(), ink.getRed());
    const float g = coverage (pixel.getGreen(), ground.getGreen(), ink.getGreen());
    const float b = coverage (pixel.getBlue(), ground.getBlue(), ink.getBlue());
    // The lower bound rejects the bare ground, whose coverage is 0. The tolerance absorbs rounding
    // to bytes: over a span of 210 one step is about 0.005, far below 0.05, while a different hue
    // pulls the channels further apart.
    return r > 0.3f && std::abs (r - g) < 0.05f && std::abs (r - b) < 0.05f;
}

TEST (LauvrinLooks, EveryColourOfTheThreeLooks)
{
    Themes themes;
    for (const auto& row : colourTable)
    {
        EXPECT_EQ ((themes[0].*row.member).getARGB(), row.ink) << row.field;
        EXPECT_EQ ((themes[1].*row.member).getARGB(), row.glass) << row.field;
        EXPECT_EQ ((themes[2].*row.member).getARGB(), row.signal) << row.field;
    }
}

TEST (LauvrinLooks, EveryFontOfTheThreeLooks)
{
    Themes themes;
    for (const auto& row : fontTable)
    {
        for (int look = 0; look < 3; ++look)
        {
            // A reference into `themes`, so the very font the look holds is examined.
            const auto& font = themes[look].*row.member;
            const auto& expected = row.looks[look];
            EXPECT_EQ (faceOf (font), expected.face) << row.field << " of look " << look;
            EXPECT_FLOAT_EQ (font.getHeight(), expected.height) << row.field << " of look " << look;
            EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), expected.kerning) << row.field << " of look " << look;
        }
    }
}

TEST (LauvrinLooks, TextsFlagsAndColourParameters)
{
    Themes themes;
    EXPECT_EQ (themes[0].title, "Marquene Lauvrin");
    EXPECT_EQ (themes[1].title, "MARQUENE LAUVRIN");
    EXPECT_EQ (themes[2].title, "MARQUENE LAUVRIN");
    // The escapes are the UTF-8 bytes of an em dash and, in the next look, a middle dot. They need
    // fromUTF8, because a juce::String built straight from a char pointer expects plain ASCII.
    EXPECT_EQ (themes[0].hint, juce::String::fromUTF8 ("tap to roll \xe2\x80\x94 hold to mutate"));
    EXPECT_EQ (themes[1].hint, juce::String::fromUTF8 ("TAP TO ROLL  \xc2\xb7  HOLD TO MUTATE"));
    EXPECT_EQ (themes[2].hint, "TAP: ROLL / HOLD: MUTATE");
    EXPECT_EQ (themes[0].hoodTitle, "Under the hood");
    EXPECT_EQ (themes[1].hoodTitle, "UNDER THE HOOD");
    EXPECT_EQ (themes[2].hoodTitle, "UNDER THE HOOD");

    // These four arrays are indexed by look, like themes itself.
    const bool upper[] = { false, true, true };
    const float saturation[] = { 0.55f, 0.70f, 0.90f };
    const float eyeLightness[] = { 0.45f, 0.52f, 0.62f };
    const float rowLightness[] = { 0.42f, 0.62f, 0.66f };
    for (int look = 0; look < 3; ++look)
    {
        EXPECT_EQ (themes[look].upperCase, upper[look]) << look;
        EXPECT_FLOAT_EQ (themes[look].saturation, saturation[look]) << look;
        EXPECT_FLOAT_EQ (themes[look].eyeLightness, eyeLightness[look]) << look;
        EXPECT_FLOAT_EQ (themes[look].rowLightness, rowLightness[look]) << look;
    }
}

TEST (LauvrinLooks, EveryReaderClampsTheLookIndex)
{
    Themes themes;
    // Compares addresses, not contents: an index below the range yields the first Theme object
    // itself and one above it the last.
    EXPECT_EQ (&themes[-1], &themes[0]);
    EXPECT_EQ (&themes[7], &themes[2]);
}

TEST (LauvrinLooks, TheMenuLookDrawsLookTwoWithTheHighlightInverted)
{
    Themes themes;
    lauvrin::theme::MenuLook menuLook;
    // Has to come before the lookups, which read the colours and the font this call puts in place.
    // In look 2 the highlight swaps the pair: the text colour becomes the ground and the panel
    // colour the text.
    menuLook.apply (themes[2]);
    EXPECT_EQ (menuLook.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xFF0A1020u);
    EXPECT_EQ (menuLook.findColour (juce::PopupMenu::textColourId).getARGB(), 0xFFDCE6F5u);
    EXPECT_EQ (menuLook.findColour (juce::PopupMenu::headerTextColourId).getARGB(), 0xFF7D8AA3u);
    EXPECT_EQ (menuLook.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xFFDCE6F5u);
    EXPECT_EQ (menuLook.findColour (juce::PopupMenu::highlightedTextColourId).getARGB(), 0xFF0A1020u);
    EXPECT_EQ (faceOf (menuLook.getPopupMenuFont()), "IBM Plex Mono Regular");
    EXPECT_FLOAT_EQ (menuLook.getPopupMenuFont().getHeight(), 13.0f);

    // Drawn: the ground, an item, a highlighted item and a section header.
    juce::Image image (juce::Image::ARGB, 200, 96, true);
    {
        // The inner scope ends the Graphics before the image is saved and its pixels are read. The
        // four bands are 24 pixels high and start at y 0, 24, 48 and 72, which the sample points
        // below rely on.
        juce::Graphics g (image);
        menuLook.drawPopupMenuBackground (g, 200, 96);
        menuLook.drawPopupMenuItem (g, { 0, 24, 200, 24 }, false, true, true, false, false, "Ink", {}, nullptr, nullptr);
        menuLook.drawPopupMenuItem (g, { 0, 48, 200, 24 }, false, false, false, false, false, "Glass", {}, nullptr, nullptr);
        menuLook.drawPopupMenuSectionHeader (g, { 0, 72, 200, 24 }, "LOOK HEADER");
    }
    cskl::test::savePng (image, "lauvrin-menu-look-signal");
    // x = 190 lies near the right edge, past the short item texts, so the samples at y 10, 36 and
    // 60 read the ground of the first three bands.
    EXPECT_TRUE (uitest::pixelNear (image, 190, 10, juce::Colour (0xFF0A1020), 2));
    EXPECT_TRUE (uitest::pixelNear (image, 190, 36, juce::Colour (0xFFDCE6F5), 2)) << "highlighted ground is the text colour";
    // Dark text on a light ground can't be found as the brightest pixel, so pixels close to the
    // text colour are counted instead. The wide tolerance allows for anti-aliasing.
    EXPECT_GT (uitest::countNear (image, { 0, 24, 100, 24 }, juce::Colour (0xFF0A1020), 40), 5) << "its text in the panel colour";
    EXPECT_TRUE (uitest::pixelNear (image, 190, 60, juce::Colour (0xFF0A1020), 2)) << "an ordinary item keeps the panel ground";
    // Thin light strokes may never reach the full text colour, so the brightest pixel only has to
    // lie on the line between ground and text.
    EXPECT_TRUE (blendOf (brightest (image, { 0, 48, 100, 24 }), juce::Colour (0xFF0A1020), juce::Colour (0xFFDCE6F5)))
        << "its text";
    EXPECT_GT (uitest::countNear (image, { 0, 72, 200, 24 }, juce::Colour (0xFF7D8AA3), 40), 5);
}

TEST (LauvrinLooks, TextButtonsTakeTheMenuFontUpToHeightFourteen)
{
    Themes themes;
    lauvrin::theme::MenuLook menuLook;
    menuLook.apply (themes[1]);
    juce::TextButton button;
    // The two cases fit half the button's height, capped at the menu font's own. Half of 40 is 20,
    // which is cut to the 14 of look 1; half of 20 is 10 and stays.
    EXPECT_FLOAT_EQ (menuLook.getTextButtonFont (button, 40).getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (menuLook.getTextButtonFont (button, 20).getHeight(), 10.0f);
    EXPECT_EQ (faceOf (menuLook.getTextButtonFont (button, 20)), "Josefin Sans Regular");
}

using SharedLooks = EditorTest;

TEST_F (SharedLooks, ASecondWindowLoadsNoTypefacesAgain)
{
    // A baseline, because earlier tests in the same process may already have loaded typefaces;
    // only the growth from here counts.
    const int loaded = Themes::typefacesLoaded();
    auto other = makeProcessor();
    auto second = std::make_unique<LauvrinEditor> (*other);
    EXPECT_EQ (Themes::typefacesLoaded(), loaded);
    // Both windows must refer to one Themes object, not to two equal ones; the next check confirms
    // it down to the typeface pointer.
    EXPECT_EQ (&second->themes.get(), &editor->themes.get());
    EXPECT_EQ ((*second->themes)[0].titleFont.getTypefacePtr(), (*editor->themes)[0].titleFont.getTypefacePtr());

    // Once every window is gone the looks go too; the next window creates them anew.
    second.reset();
    // Both editors must be gone before the looks are released. The processor `other` is still
    // alive here, so a processor alone does not keep them.
    editor.reset();
    reopen();
    // The count carries on rather than starting over. Five is the number of distinct faces in
    // fontTable: Fraunces Italic, and Josefin Sans and IBM Plex Mono in Regular and SemiBold each.
    EXPECT_EQ (Themes::typefacesLoaded(), loaded + 5);
}
} // namespace
} // namespace lvrtest
