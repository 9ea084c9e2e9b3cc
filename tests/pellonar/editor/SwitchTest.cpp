/*
 * Puts switches on parameters of a real processor and checks both directions: a release of the
 * mouse must reach the parameter, and the parameter's value must reach the picture. The click
 * tests call the mouse handler directly, then read the parameter back as an index or count the
 * gestures a host would see. Others paint the switch into an image and probe its pixels. Bounds
 * are set before a click or a snapshot, because the cells are laid out within them. The last test
 * draws the icons without any switch.
 */
#include "pellonar/editor/Switch.h"
#include "pellonar/editor/SwitchIcons.h"
#include "pellonar/processor/ProcessorForTests.h"
#include "support/Snapshot.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace
{
using namespace pln::theme;
using pln::ui::Switch;
using uitest::mouseAt;

// Each test gets a fresh processor, so parameters start from their defaults. The switches are
// locals of the tests and therefore go before the processor and theme they refer to.
struct SwitchTest : ::testing::Test
{
    std::unique_ptr<PellonarProcessor> processor = plntest::makeProcessor();
    juce::SharedResourcePointer<Riso> theme;

    // The id must exist in the tree, since the result is dereferenced at once.
    juce::RangedAudioParameter& param (const char* id) { return *processor->tree.getParameter (id); }
    int index (const char* id) { return juce::roundToInt (plntest::plainOf (*processor, id)); }

    // Sends only the release, with no press before it. With dragged, the event also carries a
    // point 8 pixels to the right, which makes it the end of a drag.
    static void click (Switch& s, float x, float y = 10.0f, bool dragged = false)
    {
        s.mouseUp (mouseAt (s, { x, y }, {}, 1, dragged ? juce::Point<float> { x + 8.0f, y } : juce::Point<float> { -1.0f, -1.0f }));
    }
};

TEST_F (SwitchTest, AccidentCapsAreSizedByTheirWords)
{
    Switch accidents (*theme, param ("accidents"), { "NEVER", "RARE", "OFTEN" });
    accidents.setBounds (0, 0, 172, 22);
    struct Cell
    {
        float x, w;
    };
    // The gaps are 4 pixels, leaving 164 for the caps. The widths fit shares of letter count plus
    // 3: 8, 7 and 8 out of 23, so NEVER gets 164 * 8 / 23 = 57.04 and RARE 49.91.
    const Cell expected[] { { 0.0f, 57.04f }, { 61.04f, 49.91f }, { 114.96f, 57.04f } };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (accidents.cell (i).getX(), expected[i].x, 0.01f) << i;
        EXPECT_NEAR (accidents.cell (i).getWidth(), expected[i].w, 0.01f) << i;
    }
    EXPECT_EQ (accidents.getTitle(), "NEVER / RARE / OFTEN");
    EXPECT_FALSE (accidents.getWantsKeyboardFocus());
}

TEST_F (SwitchTest, AGapClickTakesTheOptionToItsRight)
{
    Switch accidents (*theme, param ("accidents"), { "NEVER", "RARE", "OFTEN" });
    accidents.setBounds (0, 0, 172, 22);
    // 59 lies in the gap from 57.04 to 61.04, so RARE is taken. Further down, 113 lies in the
    // second gap, and the index has to stay on OFTEN rather than fall back to RARE.
    click (accidents, 59.0f);
    EXPECT_EQ (index ("accidents"), 1);
    click (accidents, 171.0f);
    EXPECT_EQ (index ("accidents"), 2);
    click (accidents, 113.0f);
    EXPECT_EQ (index ("accidents"), 2);
}

TEST_F (SwitchTest, ThreeOptionsSendAGestureEvenForTheSetOne)
{
    Switch accidents (*theme, param ("accidents"), { "NEVER", "RARE", "OFTEN" });
    accidents.setBounds (0, 0, 172, 22);
    uitest::HostView host (param ("accidents"));
    // NEVER is already set, so the index cannot show that the click was handled. The one begin and
    // one end do.
    click (accidents, 10.0f);
    EXPECT_EQ (index ("accidents"), 0);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_EQ (host.changesOutsideGesture, 0);
}

TEST_F (SwitchTest, TwoOptionsFlipByTheParameterNotByWhatIsShown)
{
    // A click flips the parameter wherever it lands. In the last two cases the parameter holds 0
    // while 1 is shown, and both clicks must give 1. Every case drives phaseType; bar and sec in
    // the labels just mean options 0 and 1.
    struct Case
    {
        const char* what;
        int parameterHolds;
        int shown;
        float clickX;
        int expected;
    };
    // The cells of a 60-pixel segmented switch: [0, 30) and [30, 60).
    const Case cases[] {
        { "bar set, click bar", 0, -1, 10.0f, 1 },
        { "bar set, click sec", 0, -1, 40.0f, 1 },
        { "sec set, click sec", 1, -1, 40.0f, 0 },
        { "flange heard, phase set: click flange", 0, 1, 40.0f, 1 },
        { "flange heard, phase set: click phase", 0, 1, 10.0f, 1 },
    };
    for (const auto& c : cases)
    {
        // Set anew for each case, because the click before has flipped it.
        plntest::setPlain (*processor, "phaseType", (float) c.parameterHolds);
        Switch picker (*theme, param ("phaseType"), { "@phase", "@flange" });
        picker.module = 2;
        // A shown value of -1 leaves heardIndex unset, so the switch has only its parameter to go
        // by.
        if (c.shown >= 0)
            picker.heardIndex = [s = c.shown] { return s; };
        picker.setBounds (0, 0, 60, 20);
        click (picker, c.clickX);
        EXPECT_EQ (index ("phaseType"), c.expected) << c.what;
    }
}

TEST_F (SwitchTest, ReleasesOutsideOrAfterADragChangeNothing)
{
    Switch accidents (*theme, param ("accidents"), { "NEVER", "RARE", "OFTEN" });
    accidents.setBounds (0, 0, 172, 22);
    uitest::HostView host (param ("accidents"));
    // The bounds are half-open: y = 22 and x = 172 are the first positions outside. A release at x
    // = -1 wrongly taken as NEVER would leave the index at 0, so only the gesture count would
    // reveal it.
    click (accidents, 100.0f, 22.0f);
    click (accidents, -1.0f);
    click (accidents, 172.0f);
    click (accidents, 100.0f, 10.0f, true);
    EXPECT_EQ (index ("accidents"), 0);
    EXPECT_EQ (host.begins, 0);
}

TEST_F (SwitchTest, TheSetCellDarkensWithPresence)
{
    struct Case
    {
        float alive;
        juce::Colour cellColour;
        juce::Colour otherLabel;
    };
    // The set cell blends towards ink in step with alive, but the other label does not: it is
    // faint at 0 and already full ink at 0.3.
    const Case cases[] {
        { 0.0f, juce::Colour (0xFF9BA297), desk::faint },
        { 0.3f, juce::Colour (0xFF9BA297).interpolatedWith (desk::ink, 0.3f), desk::ink },
        { 1.0f, desk::ink, desk::ink },
    };
    for (const auto& c : cases)
    {
        Switch sync (*theme, param ("morphSync"), { "bar", "sec" });
        sync.segmented = true;
        sync.alive = [a = c.alive] { return a; };
        sync.setBounds (0, 0, 80, 22);
        const auto image = cskl::test::snapshot (sync);
        EXPECT_TRUE (uitest::pixelNear (image, 4, 4, c.cellColour, 1)) << c.alive;
        // The word "sec" in the other cell.
        EXPECT_GT (uitest::countNear (image, { 40, 2, 40, 18 }, c.otherLabel, 20), 3) << c.alive;
    }
}

TEST_F (SwitchTest, NoHoverTintWhileThePointerIsElsewhere)
{
    Switch sync (*theme, param ("morphSync"), { "bar", "sec" });
    sync.segmented = true;
    sync.setBounds (0, 0, 80, 22);
    const auto plain = cskl::test::snapshot (sync);
    // Sets the hover by hand with no pointer over the switch, so painting has to ask where the
    // pointer is and not rely on this field.
    sync.hover = 1;
    const auto stale = cskl::test::snapshot (sync);
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ (plain.getPixelAt (x, y), stale.getPixelAt (x, y));
}

TEST_F (SwitchTest, IconNamesInCapsAreWordsAndUnknownIconsAreEmpty)
{
    Switch caps (*theme, param ("morphShape"), { "@swing", "@nothing" });
    caps.setBounds (0, 0, 120, 22);
    // In caps the icon names are upper-cased words: both caps carry text.
    const auto capsImage = cskl::test::snapshot (caps);
    EXPECT_GT (uitest::countNear (capsImage, caps.cell (1).toNearestInt().reduced (4), desk::ink, 30), 5);
    EXPECT_EQ (caps.getTitle(), "swing / nothing");

    Switch segments (*theme, param ("morphShape"), { "@swing", "@nothing" });
    segments.segmented = true;
    segments.setBounds (0, 0, 120, 22);
    const auto image = cskl::test::snapshot (segments);
    // The 4-pixel inset keeps the cell's borders out of the counts, so only what is drawn inside
    // it can match.
    EXPECT_GT (uitest::countNear (image, segments.cell (0).toNearestInt().reduced (4), desk::cap, 30), 5);
    EXPECT_EQ (uitest::countNear (image, segments.cell (1).toNearestInt().reduced (4), desk::ink, 30), 0);
}

TEST_F (SwitchTest, TheSwitchRepaintsWhenTheHostMovesItsParameter)
{
    Switch accidents (*theme, param ("accidents"), { "NEVER", "RARE", "OFTEN" });
    accidents.setBounds (0, 0, 172, 22);
    const auto before = cskl::test::snapshot (accidents);
    // The change comes from another thread, as a host may make it. It is joined before the
    // messages are pumped, so that any update it posted is already waiting.
    std::thread host ([&] { plntest::setPlain (*processor, "accidents", 2.0f); });
    host.join();
    uitest::pumpMessages();
    const auto after = cskl::test::snapshot (accidents);
    EXPECT_EQ (before.getPixelAt (140, 3), desk::cap);
    EXPECT_EQ (after.getPixelAt (140, 6), desk::ink);
}

TEST (SwitchIcons, EveryIconOfTheTableDraws)
{
    juce::StringArray names;
    for (int m = 0; m < 8; ++m)
        names.addArray (pln::ui::kindIcons (m));
    names.addArray ({ "@swing", "@ramp" });
    ASSERT_EQ (names.size(), 25);

    juce::Image sheet (juce::Image::ARGB, 30 * names.size(), 30, true);
    juce::Graphics sheetGraphics (sheet);
    sheetGraphics.fillAll (desk::cap);
    for (int i = 0; i < names.size(); ++i)
    {
        EXPECT_TRUE (pln::ui::isSwitchIcon (names[i])) << names[i];
        // Each icon gets its own transparent image, because the sheet's fill would count as paint.
        // Of 900 pixels, more than 18 must be covered.
        juce::Image image (juce::Image::ARGB, 30, 30, true);
        juce::Graphics g (image);
        g.setColour (desk::ink);
        pln::ui::drawSwitchIcon (g, names[i], { 6.0f, 10.0f });
        EXPECT_GT (cskl::test::paintedFraction (image), 0.02) << names[i];
        sheetGraphics.drawImageAt (image, 30 * i, 0);
    }
    cskl::test::savePng (sheet, "pellonar-switch-icons");
}
} // namespace
