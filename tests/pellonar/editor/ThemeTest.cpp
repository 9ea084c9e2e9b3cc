/*
 * Checks the look shared by the controls: the fonts, the lamp colours, the caps, the spaced text
 * and the popup menus. Drawing tests paint into a small transparent image and then either read
 * single pixels or compare two whole pictures. Font tests measure the outlines of glyphs, which
 * shows the size really drawn and not just the one asked for. The fonts come from one shared
 * object that lives as long as somebody holds it, so each test that needs them keeps its own
 * pointer.
 */
#include "pellonar/editor/PopupLook.h"
#include "pellonar/editor/Theme.h"

#include <gtest/gtest.h>

namespace
{
using namespace pln::theme;

// The image starts fully transparent, so alpha 0 afterwards means that draw left the pixel alone.
// isBlank and the checks for empty rows depend on this.
juce::Image paint (int w, int h, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

// An exact comparison with no tolerance. It walks the size of a, so both images must have the same
// size for the answer to cover all of b.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// Bounds of the ink, not of the advance widths. The baseline is at y = 0, so letters extend into
// negative y and only width and height are useful to callers.
juce::Rectangle<float> glyphBounds (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path.getBounds();
}
} // namespace

TEST (Theme, TheThreeJostFacesLoad)
{
    juce::SharedResourcePointer<Riso> riso;
    for (const auto* face : { &riso->book, &riso->medium, &riso->semi })
    {
        ASSERT_NE (*face, nullptr);
        // The name shows that the face is Jost and not a fallback font.
        EXPECT_EQ ((*face)->getName(), "Jost");
    }
    EXPECT_NE (riso->book->getStyle(), riso->semi->getStyle());
}

TEST (Theme, SizesAreEmSizes)
{
    juce::SharedResourcePointer<Riso> riso;
    // The height becomes 14 * 1.445 = 20.23. Were 14 used as the height itself, the em would
    // shrink to about 9.7, and the 100-point H below would be some 48 pixels high instead of 70.
    const auto font = Riso::sized (riso->book, 14.0f, 0.0f);
    // Jost's ascender and descender span 1.445 em, which JUCE 7 counts as the font's height.
    EXPECT_NEAR (font.getHeight(), 14.0f * 1.445f, 1e-4f);
    EXPECT_EQ (font.getExtraKerningFactor(), 0.0f);
    EXPECT_EQ (Riso::sized (riso->semi, 10.0f, 0.12f).getExtraKerningFactor(), 0.12f);

    // A capital H of Jost is 0.7 em high: at 100 points that is about 70 pixels.
    const auto h = glyphBounds (Riso::sized (riso->book, 100.0f, 0.0f), "H");
    EXPECT_NEAR (h.getHeight(), 70.0f, 3.0f);
}

TEST (Theme, EveryFaceDrawsTheArrowsTheStatusLineUses)
{
    juce::SharedResourcePointer<Riso> riso;
    for (const auto& face : { riso->book, riso->medium, riso->semi })
        for (const auto* arrow : { "\xe2\x86\x92", "\xe2\x86\x94" })
        {
            // fromUTF8 is needed because the arrows are multi-byte. An arrow with no outline has
            // empty bounds and fails both checks.
            const auto bounds = glyphBounds (Riso::sized (face, 40.0f, 0.0f), juce::String::fromUTF8 (arrow));
            EXPECT_GT (bounds.getWidth(), 20.0f) << arrow;
            EXPECT_GT (bounds.getHeight(), 5.0f) << arrow;
        }
}

TEST (Theme, TypefacesLoadOnceWhileSharedAndAnewAfterTheLastHolder)
{
    juce::Typeface::Ptr first;
    {
        juce::SharedResourcePointer<Riso> a;
        juce::SharedResourcePointer<Riso> b;
        EXPECT_EQ (a->book.get(), b->book.get());
        EXPECT_EQ (&*a, &*b);
        // Keeps the old typeface alive after its holders are gone, so a new one cannot reuse its
        // address and the final comparison means something. It also requires that nothing else
        // holds the shared object at that moment.
        first = a->book;
    }
    juce::SharedResourcePointer<Riso> c;
    EXPECT_NE (c->book.get(), first.get());
}

TEST (Theme, LampsWrapByTheLowThreeBits)
{
    EXPECT_EQ (desk::lamp (0).getARGB(), 0xFFC08A2Bu);
    EXPECT_EQ (desk::lamp (8).getARGB(), 0xFFC08A2Bu);
    // -1 has its low three bits set and so picks entry 7. A remainder would give -1 here, which is
    // no valid index.
    EXPECT_EQ (desk::lamp (-1).getARGB(), 0xFF6B7F86u);
    EXPECT_EQ (desk::lamp (4).getARGB(), 0xFF3AA98Cu);
}

TEST (Theme, MinusIsTheTypographicMinus)
{
    const auto utf8 = kMinus.toStdString();
    ASSERT_EQ (utf8.size(), 3u);
    // char may be signed, in which case 0xE2 would read as -30; the cast makes the comparison work
    // either way.
    EXPECT_EQ ((unsigned char) utf8[0], 0xE2);
    EXPECT_EQ ((unsigned char) utf8[1], 0x88);
    EXPECT_EQ ((unsigned char) utf8[2], 0x92);
}

TEST (Theme, APressedCapIsTheSameSlabHoveredOrNot)
{
    const juce::Rectangle<float> area { 4.0f, 4.0f, 40.0f, 20.0f };
    // The 4-pixel margin lets anything drawn outside the area show up in the comparison.
    const auto hot = paint (48, 28, [&] (auto& g) { drawCap (g, area, true, true); });
    const auto cold = paint (48, 28, [&] (auto& g) { drawCap (g, area, true, false); });
    EXPECT_TRUE (sameImages (hot, cold));
    EXPECT_EQ (hot.getPixelAt (24, 15), desk::ink);
    // The slab sits one pixel lower than a raised cap: its first row stays empty.
    EXPECT_EQ (hot.getPixelAt (24, 4).getAlpha(), 0);
}

TEST (Theme, ARaisedCapHasAFaceAnOutlineAndAShadow)
{
    const juce::Rectangle<float> area { 0.0f, 0.0f, 40.0f, 20.0f };
    const auto cold = paint (40, 20, [&] (auto& g) { drawCap (g, area, false, false); });
    const auto hot = paint (40, 20, [&] (auto& g) { drawCap (g, area, false, true); });
    EXPECT_EQ (cold.getPixelAt (20, 9), desk::cap);
    EXPECT_EQ (hot.getPixelAt (20, 9), juce::Colour (0xFFFFFFFF));
    // The bottom row holds only the shadow.
    EXPECT_GT (cold.getPixelAt (20, 19).getAlpha(), 0);
    // The shadow's alpha may reach 0x33 but not pass it, which rules out the opaque face or
    // outline on this row.
    EXPECT_LT (cold.getPixelAt (20, 19).getAlpha(), 0x33 + 1);
}

// Sizes this small could turn negative once insets are taken off. No pixel is examined: the test
// passes if each of the eight drawings returns.
TEST (Theme, TinyCapsDrawNothingNegative)
{
    for (auto [w, h] : { std::pair { 1.0f, 20.0f }, { 20.0f, 1.0f }, { 20.0f, 2.4f }, { 0.0f, 0.0f } })
        for (bool down : { false, true })
            paint (24, 24, [&] (auto& g) { drawCap (g, { 2.0f, 2.0f, w, h }, down, false); });
    SUCCEED();
}

TEST (Theme, SpacedTextWithoutTrackingIsPlainCentredText)
{
    juce::SharedResourcePointer<Riso> riso;
    const juce::Rectangle<float> area { 0.0f, 0.0f, 120.0f, 30.0f };
    const auto font = Riso::sized (riso->medium, 14.0f, 0.0f);
    const auto spaced = paint (120, 30, [&] (auto& g) { g.setFont (font); g.setColour (desk::ink); drawSpaced (g, "TAPE", area); });
    const auto plain = paint (120, 30, [&] (auto& g) {
        g.setFont (font);
        g.setColour (desk::ink);
        g.drawText ("TAPE", area, juce::Justification::centred, false);
    });
    EXPECT_TRUE (sameImages (spaced, plain));
    // Two blank pictures would also be equal, so this makes sure that the word was drawn at all.
    EXPECT_FALSE (isBlank (spaced));

    const auto empty = paint (120, 30, [&] (auto& g) { g.setFont (font); g.setColour (desk::ink); drawSpaced (g, "", area); });
    EXPECT_TRUE (isBlank (empty));
}

TEST (Theme, SpacedTextMovesRightByHalfItsTracking)
{
    juce::SharedResourcePointer<Riso> riso;
    const juce::Rectangle<float> area { 0.0f, 0.0f, 200.0f, 30.0f };
    const auto font = Riso::sized (riso->medium, 14.0f, 0.2f);
    const auto spaced = paint (200, 30, [&] (auto& g) { g.setFont (font); g.setColour (desk::ink); drawSpaced (g, "ECHO", area); });
    const auto shifted = paint (200, 30, [&] (auto& g) {
        g.setFont (font);
        g.setColour (desk::ink);
        // Tracking also adds space after the last letter, which pulls centred text to the left by
        // half of it. The factor counts in font heights, so the shift is 0.2 * 20.23 / 2, about 2
        // pixels.
        g.drawText ("ECHO", area.translated (0.2f * font.getHeight() * 0.5f, 0.0f), juce::Justification::centred, false);
    });
    EXPECT_TRUE (sameImages (spaced, shifted));
}

TEST (PopupLook, MenusWearTheDeskColoursAndJostBook)
{
    juce::SharedResourcePointer<Riso> riso;
    // The look is given the shared theme by reference, so riso is declared first and outlives it.
    pln::ui::Look look (*riso);
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId), desk::cap);
    EXPECT_EQ (look.findColour (juce::PopupMenu::textColourId), desk::ink);
    EXPECT_EQ (look.findColour (juce::PopupMenu::headerTextColourId), desk::ink3);
    // A highlighted row swaps the two main colours: an ink ground with text in the cap colour.
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId), desk::ink);
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedTextColourId), desk::cap);

    const auto font = look.getPopupMenuFont();
    EXPECT_EQ (font.getTypefaceName(), "Jost");
    EXPECT_NEAR (font.getHeight(), 14.0f * 1.445f, 1e-4f);

    const auto menu = paint (60, 40, [&] (auto& g) { look.drawPopupMenuBackground (g, 60, 40); });
    // The middle shows the fill, while the left column and bottom row show the border lying inside
    // the 60 x 40 area.
    EXPECT_EQ (menu.getPixelAt (30, 20), desk::cap);
    EXPECT_EQ (menu.getPixelAt (0, 20), desk::edge);
    EXPECT_EQ (menu.getPixelAt (30, 39), desk::edge);
}
