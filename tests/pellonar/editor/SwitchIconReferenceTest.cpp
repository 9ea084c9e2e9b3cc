// Every switch icon, drawn three times enlarged, against the reference sheet kept beside this
// file: a wrong stroke, size or position in an icon shows as pixels that moved.
#include "pellonar/editor/SwitchIcons.h"
#include "pellonar/editor/Theme.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kCell = 90;
constexpr float kScale = 3.0f;

juce::StringArray iconNames()
{
    juce::StringArray names;
    for (int m = 0; m < 8; ++m)
        names.addArray (pln::ui::kindIcons (m));
    names.addArray ({ "@swing", "@ramp" });
    return names;
}

// The icons side by side in ink on the cap colour, as a switch draws them.
juce::Image iconSheet (const juce::StringArray& names)
{
    juce::Image sheet (juce::Image::ARGB, kCell * names.size(), kCell, true);
    juce::Graphics g (sheet);
    g.fillAll (pln::theme::desk::cap);
    g.setColour (pln::theme::desk::ink);

    for (int i = 0; i < names.size(); ++i)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::scale (kScale).translated ((float) (kCell * i), 0.0f));
        pln::ui::drawSwitchIcon (g, names[i], { 6.0f, 10.0f });
    }

    return sheet;
}

int largestChannelDifference (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
}
} // namespace

TEST (SwitchIconReference, EveryIconMatchesItsReferencePicture)
{
    const auto names = iconNames();
    ASSERT_EQ (names.size(), 25);
    const auto actual = iconSheet (names);
    cskl::test::savePng (actual, "pellonar-switch-icons-reference-check");

    const auto referenceFile = juce::File (PELLONAR_EDITOR_REFERENCE_DIR).getChildFile ("switch-icons.png");
    const auto reference = juce::ImageFileFormat::loadFrom (referenceFile);
    ASSERT_TRUE (reference.isValid()) << referenceFile.getFullPathName();
    ASSERT_EQ (reference.getWidth(), actual.getWidth());
    ASSERT_EQ (reference.getHeight(), actual.getHeight());

    // Anti-aliasing may differ by a few levels between builds; a moved edge differs by far more.
    constexpr int tolerance = 24;

    for (int i = 0; i < names.size(); ++i)
    {
        int differing = 0;
        for (int y = 0; y < kCell; ++y)
            for (int x = kCell * i; x < kCell * (i + 1); ++x)
                differing += largestChannelDifference (actual.getPixelAt (x, y), reference.getPixelAt (x, y)) > tolerance ? 1 : 0;
        EXPECT_EQ (differing, 0) << names[i] << " (icon " << i << ")";
    }
}
