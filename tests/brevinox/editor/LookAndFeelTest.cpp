// Brevinox's look: fonts resolve by style to the embedded Lato faces through the shared UiFonts it
// holds, a font naming its own family is left alone, menus open inside the enclosing surface, and
// the desktop default is the framework's own again once the last look has gone.
#include "brevinox/editor/BrevinoxLookAndFeel.h"
#include "support/Snapshot.h"
#include "support/UiTest.h"
#include "tapedeck/widgets/Palette.h"
#include "tapedeck/widgets/Surface.h"

#include <gtest/gtest.h>

namespace
{
// Gives the address, so the tests compare which object is the default rather than what it holds.
juce::LookAndFeel* desktopDefault()
{
    return &juce::Desktop::getInstance().getDefaultLookAndFeel();
}

// Names no family, so the style string alone decides which face the look returns.
juce::Font defaultFace (const juce::String& style)
{
    juce::Font font (14.0f, juce::Font::plain);
    font.setTypefaceStyle (style);
    return font;
}

TEST (BrevinoxLook, StylesResolveToLatoBoldOrRegularAndNamedFamiliesStayTheirOwn)
{
    BrevinoxLookAndFeel look;
    // Weight is all that survives the mapping: "Bold Italic" gives Bold and "Italic" gives
    // Regular, so the slant is dropped. Both spellings of semibold count as bold, and "Light"
    // falls to Regular.
    const std::pair<const char*, const char*> cases[] = {
        { "Bold", "Bold" },         { "Bold Italic", "Bold" }, { "SemiBold", "Bold" },     { "Semibold", "Bold" },
        { "Regular", "Regular" },   { "Italic", "Regular" },   { "Light", "Regular" },
    };
    for (const auto& [style, face] : cases)
    {
        const auto typeface = look.getTypefaceForFont (defaultFace (style));
        ASSERT_NE (typeface, nullptr) << style;
        EXPECT_EQ (typeface->getName(), "Lato") << style;
        EXPECT_EQ (typeface->getStyle(), face) << style;
    }

    EXPECT_EQ (look.getTypefaceForFont (brevinox::uiFont (13.0f, true))->getStyle(), "Bold");
    EXPECT_EQ (look.getTypefaceForFont (brevinox::uiFont (14.0f, false))->getStyle(), "Regular");
    EXPECT_FLOAT_EQ (brevinox::uiFont (13.0f, true).getHeight(), 13.0f);

    const juce::Font named ("DejaVu Serif", 14.0f, juce::Font::bold);
    const auto namedFace = look.getTypefaceForFont (named);
    // The family may not be installed where the test runs, so no typeface or some substitute
    // passes; only Lato would mean the look took over a font that named its own family.
    EXPECT_TRUE (namedFace == nullptr || namedFace->getName() != "Lato");
}

TEST (BrevinoxLook, TheDesktopDefaultIsUiFontsWhileAnyLookLives)
{
    // Taken before any look exists, since the last check needs the framework's own object to
    // compare with.
    auto* frameworkDefault = desktopDefault();
    {
        auto first = std::make_unique<BrevinoxLookAndFeel>();
        auto* shared = desktopDefault();
        ASSERT_NE (dynamic_cast<UiFonts*> (shared), nullptr);
        EXPECT_EQ (shared, &first->fonts());

        // Any component's text in the default face is drawn in Lato while the look lives.
        juce::Label plain;
        // The label has no look of its own and no parent, so its lookup falls through to the
        // desktop default.
        EXPECT_EQ (plain.getLookAndFeel().getTypefaceForFont (brevinox::uiFont (12.0f, true))->getName(), "Lato");

        auto second = std::make_unique<BrevinoxLookAndFeel>();
        EXPECT_EQ (desktopDefault(), shared);
        // The look that installed the default goes first while the second still lives, so the
        // default must not depend on its first holder; only the second reset may give the
        // framework's default back.
        first.reset();
        EXPECT_EQ (desktopDefault(), shared);
        second.reset();
    }
    EXPECT_EQ (desktopDefault(), frameworkDefault);
}

TEST (BrevinoxLook, MenusOpenInsideTheNearestSurfaceOrTheTopLevelComponent)
{
    BrevinoxLookAndFeel look;
    juce::Component top;
    Surface surface;
    juce::Component holder;
    juce::TextButton target;
    // Only the parent links matter here: the search climbs from target past holder, a plain
    // component, to surface and stops there before reaching top.
    top.addChildComponent (surface);
    surface.addChildComponent (holder);
    holder.addChildComponent (target);

    EXPECT_EQ (look.getParentComponentForMenuOptions (juce::PopupMenu::Options().withTargetComponent (&target)), &surface);
    // A parent named in the options wins over the search, even though holder is not a Surface.
    EXPECT_EQ (look.getParentComponentForMenuOptions (juce::PopupMenu::Options().withTargetComponent (&target).withParentComponent (&holder)),
               &holder);

    juce::Component loneTop;
    juce::TextButton loneTarget;
    loneTop.addChildComponent (loneTarget);
    EXPECT_EQ (look.getParentComponentForMenuOptions (juce::PopupMenu::Options().withTargetComponent (&loneTarget)), &loneTop);
    // With no target there is nowhere to climb from, so the result is null.
    EXPECT_EQ (look.getParentComponentForMenuOptions (juce::PopupMenu::Options()), nullptr);
}

TEST (BrevinoxLook, ToggleButtonsDrawTheirLampAndFaceInThePalette)
{
    BrevinoxLookAndFeel look;
    juce::ToggleButton button ("Mute");
    button.setLookAndFeel (&look);
    button.setColour (juce::ToggleButton::tickColourId, palette::accentB);
    button.setBounds (0, 0, 100, 30);

    // The point (80, 15) lies on the button's face, clear of the lamp at (15, 15), so the face's
    // change from panelDark to header is seen apart from the lamp.
    const auto off = cskl::test::snapshot (button);
    EXPECT_TRUE (uitest::pixelNear (off, 80, 15, palette::panelDark, 6));

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = cskl::test::snapshot (button);
    EXPECT_TRUE (uitest::pixelNear (on, 80, 15, palette::header, 6));
    // The lamp takes the button's own tick colour, brightened by half while on, hence accentB
    // here.
    EXPECT_TRUE (uitest::pixelNear (on, 15, 15, palette::accentB.brighter (0.5f), 24));
    button.setLookAndFeel (nullptr);
}
} // namespace

namespace
{
// Regression: text drawn in the default face before the first editor opened kept its system face
// afterwards, since the framework caches the face each font resolved to.
TEST (BrevinoxLook, TextDrawnBeforeTheFirstEditorDoesNotKeepItsOldFace)
{
    // Resolving the face while no look lives fills the framework's cache; the later lookups use
    // the same height and style so that they would meet that cached entry.
    const auto before = brevinox::uiFont (15.0f, true).getTypefacePtr();
    {
        BrevinoxLookAndFeel look;
        const auto during = brevinox::uiFont (15.0f, true).getTypefacePtr();
        ASSERT_NE (during, nullptr);
        EXPECT_EQ (during->getName(), "Lato");
        EXPECT_EQ (during->getStyle(), "Bold");
    }
    const auto after = brevinox::uiFont (15.0f, true).getTypefacePtr();
    // The same holds in reverse: once the look has gone, the face must be the earlier one again,
    // not one cached during its life.
    EXPECT_TRUE (after == nullptr || after->getName() == before->getName());
}
} // namespace
