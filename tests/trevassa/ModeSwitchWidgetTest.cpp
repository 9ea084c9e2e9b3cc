// The EASY / PRO switch: which presses report a change, and how it shows the selection.
#include "WidgetTestSupport.h"

#include "support/Snapshot.h"
#include "tapedeck/widgets/ModeSwitch.h"
#include "tapedeck/widgets/Palette.h"

#include <gtest/gtest.h>

#include <vector>

using widgettest::mouseAt;

namespace
{
// Presses a ModeSwitch at chosen x positions and records, in order, what its onChange callback
// receives, then compares that list and the easy flag with the expected outcome. The paint test
// compares snapshots taken before and after a press. At the rig's size of 140 x 30 the halves meet
// at x 70. A new switch starts on EASY, which the drag and paint tests rely on.
struct SwitchRig
{
    SwitchRig()
    {
        modeSwitch.setSize (140, 30);
        // The callback captures this, so a rig must stay where it was built; copying it would
        // leave the copy's switch reporting into the first rig.
        modeSwitch.onChange = [this] (bool easy) { reported.push_back (easy); };
    }

    // Sends the mouse-down alone, so a change has to be reported on the press, without waiting for
    // a release.
    void press (float x) { modeSwitch.mouseDown (mouseAt (modeSwitch, { x, 15.0f })); }

    ModeSwitch modeSwitch;
    std::vector<bool> reported;
};
} // namespace

TEST (ModeSwitchWidget, PressesReportOnlyChanges)
{
    struct Case
    {
        const char* what;
        bool startEasy;
        std::vector<float> presses;
        std::vector<bool> reported;
        bool endEasy;
    };
    // The 70.0 and 69.9 rows pin the boundary: the middle itself belongs to PRO. 139 and 0 are the
    // outermost columns, and that row also checks the order of the two reports.
    const Case cases[] = {
        { "right half from EASY", true, { 100.0f }, { false }, false },
        { "right half twice", true, { 100.0f, 120.0f }, { false }, false },
        { "exactly half the width is PRO", true, { 70.0f }, { false }, false },
        { "just left of half is EASY", false, { 69.9f }, { true }, true },
        { "the selected half", true, { 10.0f }, {}, true },
        { "there and back", true, { 139.0f, 0.0f }, { false, true }, true },
    };
    for (const auto& c : cases)
    {
        SwitchRig rig;
        rig.modeSwitch.easy = c.startEasy;
        for (const float x : c.presses)
            rig.press (x);
        EXPECT_EQ (rig.reported, c.reported) << c.what;
        EXPECT_EQ (rig.modeSwitch.easy, c.endEasy) << c.what;
    }
}

TEST (ModeSwitchWidget, ModeSetFromCodeIsNotReported)
{
    SwitchRig rig;
    rig.modeSwitch.easy = false; // as the editor does when the host changes the mode
    // Presses the half that is already selected, so the empty list covers both the assignment
    // above and this press.
    rig.press (100.0f);
    EXPECT_TRUE (rig.reported.empty());
}

TEST (ModeSwitchWidget, DraggingAndReleasingChangeNothing)
{
    SwitchRig rig;
    // The movement crosses from the EASY half to the PRO half, but no mouse-down is sent first.
    rig.modeSwitch.mouseDrag (mouseAt (rig.modeSwitch, { 120.0f, 15.0f }, {}, 1, { 10.0f, 15.0f }));
    rig.modeSwitch.mouseUp (mouseAt (rig.modeSwitch, { 120.0f, 15.0f }, {}, 1, { 10.0f, 15.0f }));
    EXPECT_TRUE (rig.reported.empty());
    EXPECT_TRUE (rig.modeSwitch.easy);
}

TEST (ModeSwitchWidget, TheSelectedHalfIsFilledWithTheAccent)
{
    SwitchRig rig;
    const auto easy = cskl::test::snapshot (rig.modeSwitch);
    rig.press (100.0f);
    const auto pro = cskl::test::snapshot (rig.modeSwitch);
    cskl::test::savePng (easy, "mode_switch_easy");
    cskl::test::savePng (pro, "mode_switch_pro");

    const auto body = juce::Colour (0xff3a352f);
    // x 8 and x 131 mirror each other in a width of 140, both outside the label areas used below.
    EXPECT_TRUE (widgettest::pixelNear (easy, 8, 15, palette::accentM, 2));
    EXPECT_TRUE (widgettest::pixelNear (easy, 131, 15, body, 2));
    EXPECT_TRUE (widgettest::pixelNear (pro, 8, 15, body, 2));
    EXPECT_TRUE (widgettest::pixelNear (pro, 131, 15, palette::accentM, 2));

    // The selected label is in full cream, the other one dimmed.
    const juce::Rectangle<int> easyLabel (10, 5, 50, 20), proLabel (80, 5, 50, 20);
    EXPECT_GT (widgettest::countNear (easy, easyLabel, palette::cream, 10), 10);
    // The tolerance of 10 is tight enough that the dimmed label gives no match at all.
    EXPECT_EQ (widgettest::countNear (easy, proLabel, palette::cream, 10), 0);
    EXPECT_GT (widgettest::countNear (pro, proLabel, palette::cream, 10), 10);
    EXPECT_EQ (widgettest::countNear (pro, easyLabel, palette::cream, 10), 0);
}
