// The window's shared theme: embedded fonts, the seeded paper grain and the pop-up look.
#include "sollweir/Theme.h"

#include "support/Snapshot.h"

#include <gtest/gtest.h>

namespace
{
// Size and format are compared first because the row comparison reads the same number of bytes
// from both images. Rows are compared one at a time, since a line in memory may be longer than its
// pixels and the padding is not part of the picture.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}

TEST (SollweirTheme, TwoInstancesHaveTheSamePaperGrainPixelForPixel)
{
    const auto first = std::make_unique<slw::theme::Riso>();
    const auto second = std::make_unique<slw::theme::Riso>();
    ASSERT_EQ (first->paperTexture.getWidth(), 512);
    ASSERT_EQ (first->paperTexture.getHeight(), 512);
    EXPECT_TRUE (first->paperTexture.hasAlphaChannel());
    EXPECT_TRUE (samePixels (first->paperTexture, second->paperTexture));
    // Grain, not a blank sheet: specks, fibres and blots cover part of it.
    EXPECT_GT (cskl::test::paintedFraction (first->paperTexture), 0.05);
    cskl::test::savePng (first->paperTexture, "sollweir-paper-texture");
}

TEST (SollweirTheme, FontsComeFromTheEmbeddedTypefaces)
{
    const slw::theme::Riso theme;
    struct Case
    {
        // A reference into the theme, so the theme has to outlive the table.
        const juce::Font& font;
        const char* family;
        // Kerning is a fraction of the font height: 0.1 at height 10 spaces letters by one extra
        // pixel.
        float height, kerning;
    };
    const Case cases[] = {
        { theme.titleFont, "Fraunces", 40.0f, 0.0f },      { theme.editionFont, "Fraunces", 12.0f, 0.0f },
        { theme.glyphFont, "Fraunces", 19.0f, 0.0f },      { theme.labelFont, "IBM Plex Mono", 10.0f, 0.1f },
        { theme.valueFont, "IBM Plex Mono", 12.0f, 0.0f }, { theme.captionFont, "IBM Plex Mono", 9.5f, 0.32f },
        { theme.presetFont, "IBM Plex Mono", 12.0f, 0.12f }, { theme.menuFont, "IBM Plex Mono", 13.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        // A prefix match accepts a typeface whose reported name goes on after the family.
        EXPECT_TRUE (c.font.getTypefaceName().startsWith (c.family)) << c.font.getTypefaceName();
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), c.kerning);
    }
    // Both fonts share a family, so the style alone shows that two different faces were loaded.
    EXPECT_NE (theme.valueFont.getTypefaceStyle(), theme.labelFont.getTypefaceStyle()) << "SemiBold against Regular";
}

TEST (SollweirTheme, RefusesResourcesThatAreNotFontData)
{
    EXPECT_EQ (slw::theme::embeddedTypeface ("NoSuchResource_ttf"), nullptr);
    EXPECT_NE (slw::theme::embeddedTypeface ("FrauncesItalic_ttf"), nullptr);
}

TEST (SollweirTheme, PopupMenusArePrintedOnPaperWithAnInkFrame)
{
    const slw::theme::Riso theme;
    slw::ui::Look look (theme);
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId), theme.paper);
    EXPECT_EQ (look.findColour (juce::PopupMenu::textColourId), theme.ink);
    EXPECT_EQ (look.findColour (juce::PopupMenu::headerTextColourId), theme.blue);
    // Alpha 0x40 is 64 of 255, about a quarter, so the paper shows through the highlight.
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId), theme.pink.withAlpha ((juce::uint8) 0x40));
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedTextColourId), theme.ink);
    EXPECT_EQ (look.getPopupMenuFont().getTypefaceName(), theme.menuFont.getTypefaceName());

    juce::TextButton button;
    // Text does not grow in step with the button: 20 pixels give 9.6, but twice that gives 13, the
    // height of the menu font.
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 20).getHeight(), 9.6f);
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 40).getHeight(), 13.0f);

    // The image starts cleared, so any colour read back below was drawn by the call under test.
    juce::Image image (juce::Image::ARGB, 60, 40, true);
    juce::Graphics g (image);
    look.drawPopupMenuBackground (g, 60, 40);
    EXPECT_EQ (image.getPixelAt (30, 20), theme.paper);
    // The expected frame is ink at alpha 0x99 (153 of 255, or 0.6) laid over paper. The sample is
    // on the left edge, halfway down, away from the corners.
    const auto frame = image.getPixelAt (0, 20), expected = theme.paper.overlaidWith (theme.ink.withAlpha ((juce::uint8) 0x99));
    EXPECT_NEAR (frame.getRed(), expected.getRed(), 1); // blending rounds either way
    EXPECT_NEAR (frame.getGreen(), expected.getGreen(), 1);
    EXPECT_NEAR (frame.getBlue(), expected.getBlue(), 1);
}
} // namespace
