// The shared Lato look: which face a font gets, and that the desktop default comes back only
// when the last of several open editors lets go of it.
#include "dravenne/DravenneLookAndFeel.h"
#include "tapedeck/widgets/Fonts.h"
#include "tapedeck/widgets/UiFonts.h"

#include <gtest/gtest.h>

namespace
{
juce::LookAndFeel* desktopDefault()
{
    return &juce::Desktop::getInstance().getDefaultLookAndFeel();
}
} // namespace

TEST (UiFonts, StylesResolveToLatoBoldOrRegular)
{
    juce::SharedResourcePointer<UiFonts> fonts;
    const std::pair<const char*, bool> cases[] = {
        { "Bold", true },          { "bold", true },     { "Extra Bold", true }, { "SemiBold", true },
        { "Semibold Italic", true }, { "Regular", false }, { "Italic", false },    { "", false },
    };
    for (const auto& [style, bold] : cases)
    {
        juce::Font font (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain);
        font.setTypefaceStyle (style);
        EXPECT_EQ (fonts->getTypefaceForFont (font), latoFace (bold)) << style;
    }
}

TEST (UiFonts, AFontNamingItsOwnFamilyIsNotRedirected)
{
    juce::SharedResourcePointer<UiFonts> fonts;
    juce::Font named ("DejaVu Serif", 14.0f, juce::Font::bold);
    const auto face = fonts->getTypefaceForFont (named);
    EXPECT_NE (face, latoFace (true));
    EXPECT_NE (face, latoFace (false));
}

// Fonts resolve through the desktop default, whatever look a component has, so a held UiFonts
// is what every component's text in the default face gets.
TEST (UiFonts, UiFontResolvesToLatoThroughTheDesktopDefaultWhileHeld)
{
    juce::SharedResourcePointer<UiFonts> fonts;
    EXPECT_EQ (desktopDefault(), static_cast<juce::LookAndFeel*> (&fonts.getObject()));
    EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().getTypefaceForFont (dvn::uiFont (13.0f, true)),
               latoFace (true));
    EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().getTypefaceForFont (dvn::uiFont (14.0f, false)),
               latoFace (false));
    EXPECT_FLOAT_EQ (dvn::uiFont (13.0f, true).getHeight(), 13.0f);
}

TEST (UiFonts, TheDesktopDefaultReturnsOnlyWhenTheLastHolderGoes)
{
    auto* frameworkDefault = desktopDefault();
    {
        auto first = std::make_unique<dvn::DravenneLookAndFeel>();
        auto* shared = desktopDefault();
        EXPECT_NE (shared, frameworkDefault);
        EXPECT_NE (dynamic_cast<UiFonts*> (shared), nullptr);

        auto second = std::make_unique<dvn::DravenneLookAndFeel>();
        EXPECT_EQ (desktopDefault(), shared) << "a second editor shares the one instance";

        first.reset();
        EXPECT_EQ (desktopDefault(), shared) << "still held by the second editor";
        EXPECT_EQ (second->getTypefaceForFont (dvn::uiFont (12.0f, true)), latoFace (true));

        second.reset();
    }
    EXPECT_EQ (desktopDefault(), frameworkDefault);

    dvn::DravenneLookAndFeel again;
    EXPECT_NE (dynamic_cast<UiFonts*> (desktopDefault()), nullptr) << "the next editor makes a new one";
}
