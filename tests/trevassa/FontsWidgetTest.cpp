// The embedded Lato faces, the font function and the background surface.
#include "WidgetTestSupport.h"

#include "BinaryData.h"
#include "support/Snapshot.h"
#include "tapedeck/widgets/Fonts.h"
#include "tapedeck/widgets/Surface.h"

#include <gtest/gtest.h>

TEST (EmbeddedFonts, BothLatoFilesAreInTheResourceTableUnderTheirNames)
{
    // The resource table is keyed by an identifier made from the file name: the hyphen is dropped
    // and the dot becomes an underscore, so "Lato-Regular.ttf" is looked up as "LatoRegular_ttf".
    // Renaming a font file changes both strings.
    const std::pair<const char*, const char*> fonts[] = { { "LatoRegular_ttf", "Lato-Regular.ttf" },
                                                          { "LatoBold_ttf", "Lato-Bold.ttf" } };
    for (const auto& [resource, file] : fonts)
    {
        // Starts at 0 so that the size check passes only if the lookup filled it in.
        int size = 0;
        EXPECT_NE (BinaryData::getNamedResource (resource, size), nullptr) << resource;
        EXPECT_GT (size, 0) << resource;
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (resource), file);
    }
}

TEST (EmbeddedFonts, FacesLoadAsLatoRegularAndBold)
{
    const auto regular = latoFace (false);
    const auto bold = latoFace (true);
    // These two stop the test on a null face, because the lines below dereference both pointers.
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (bold, nullptr);
    EXPECT_EQ (regular->getName(), "Lato");
    EXPECT_EQ (regular->getStyle(), "Regular");
    EXPECT_EQ (bold->getName(), "Lato");
    EXPECT_EQ (bold->getStyle(), "Bold");
}

TEST (EmbeddedFonts, EachFaceIsMadeOnceAndShared)
{
    // The font is made before any direct call to latoFace here, and the comparisons are of
    // pointers, so an equal but separately created face would fail.
    const auto first = uiFont (14.0f, false).getTypefacePtr();
    EXPECT_EQ (latoFace (false), first);
    EXPECT_EQ (latoFace (false), latoFace (false));
    EXPECT_EQ (latoFace (true), latoFace (true));
    EXPECT_NE (latoFace (true), latoFace (false));
}

TEST (EmbeddedFonts, UiFontDiffersOnlyInFaceBetweenBoldAndRegular)
{
    for (const float height : { 9.5f, 12.0f, 26.0f })
    {
        const auto regular = uiFont (height, false);
        const auto bold = uiFont (height, true);
        EXPECT_FLOAT_EQ (regular.getHeight(), height);
        EXPECT_FLOAT_EQ (bold.getHeight(), height);
        EXPECT_EQ (regular.getTypefacePtr(), latoFace (false));
        EXPECT_EQ (bold.getTypefacePtr(), latoFace (true));
        EXPECT_EQ (regular.getExtraKerningFactor(), bold.getExtraKerningFactor());
        // Names and pointers could match while the text was still drawn in one face; a wider bold
        // string shows that the faces really measure differently.
        EXPECT_GT (bold.getStringWidthFloat ("TAPE SPEED"), regular.getStringWidthFloat ("TAPE SPEED"));
    }
}

TEST (EmbeddedFonts, WithoutAFaceTheFontKeepsItsHeightAndNamesItsStyle)
{
    for (const bool bold : { false, true })
    {
        // Passing a null face reaches the fallback directly, without having to make the embedded
        // fonts fail to load. Bold then survives only as the style name.
        const auto font = fontForFace (nullptr, 17.0f, bold);
        EXPECT_FLOAT_EQ (font.getHeight(), 17.0f);
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_EQ (font.getTypefaceStyle(), bold ? "Bold" : "Regular");
    }
}

TEST (SurfaceWidget, WithoutPainterItLeavesItsAreaToItsParent)
{
    juce::Component parent;
    parent.setSize (60, 40);
    Surface surface;
    parent.addAndMakeVisible (surface);
    surface.setBounds (parent.getLocalBounds());

    struct Backdrop final : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::red); }
    };
    Backdrop backdrop;
    backdrop.setBounds (parent.getLocalBounds());
    // Index 0 puts the backdrop behind the surface although it is added later, so red reaches the
    // picture only where the surface paints nothing.
    parent.addAndMakeVisible (backdrop, 0);

    const auto plain = cskl::test::snapshot (parent);
    // With a tolerance of 0, all 2400 pixels must be exactly red.
    EXPECT_EQ (widgettest::countNear (plain, plain.getBounds(), juce::Colours::red, 0), 60 * 40);

    int calls = 0;
    surface.painter = [&calls] (juce::Graphics& g)
    {
        ++calls;
        g.fillAll (juce::Colours::blue);
    };
    const auto painted = cskl::test::snapshot (parent);
    cskl::test::savePng (painted, "surface_with_painter");
    // The number of paint calls per snapshot is left open; only the result has to be exact.
    EXPECT_GE (calls, 1);
    EXPECT_EQ (widgettest::countNear (painted, painted.getBounds(), juce::Colours::blue, 0), 60 * 40);
}
