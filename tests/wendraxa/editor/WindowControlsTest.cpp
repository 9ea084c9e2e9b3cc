// Where the window puts its controls, which of them the hood shows, and the patience swap.
#include "EditorRig.h"

#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/TipTag.h"
#include "wendraxa/editor/TipsSwitch.h"

namespace
{
using wnd::test::EditorTest;

// The fixture adds nothing to EditorTest; it only gives these tests their own suite name. The
// editor, processor() and reopen() used below all come from the base.
class WindowControls : public EditorTest
{
};

TEST_F(WindowControls, EveryControlSitsInItsRectangle)
{
    using R = juce::Rectangle<int>;
    auto& e = *editor;
    // Bounds are relative to the parent, so moving a control means changing its row here. The two
    // patience sliders share one rectangle on purpose: they take turns in the same place, and the
    // swap tested below decides which one shows.
    const std::vector<std::pair<juce::Component*, R>> places = {
        {&e.limitChip, {457, 612, 49, 20}},       {&e.pauseChip, {344, 612, 105, 20}},
        {&e.haloChip, {641, 536, 42, 20}},        {&e.scaleSwitch, {1032, 533, 136, 44}},
        {&e.patienceSlider, {545, 479, 142, 48}}, {&e.patienceNoteSlider, {545, 479, 142, 48}},
        {&e.syncSwitch, {552, 598, 132, 28}},     {&e.seedSlider, {852, 33, 150, 26}},
        {&e.seedModeSwitch, {1012, 33, 110, 26}}, {&e.voicesSwitch, {1078, 95, 90, 21}},
        {&e.faceCheekSlider, {63, 565, 142, 48}}, {&e.faceMixSlider, {315, 565, 142, 48}},
        {&e.cheekSlider, {705, 479, 142, 48}},    {&e.memorySlider, {865, 479, 142, 48}},
        {&e.fogSlider, {1025, 479, 142, 48}},     {&e.roomSlider, {545, 533, 142, 48}},
        {&e.chatterSlider, {705, 533, 142, 48}},  {&e.mixSlider, {865, 533, 142, 48}},
        {&e.freezeButton, {712, 598, 70, 28}},    {&e.forgetButton, {790, 598, 70, 28}},
        {&e.presetBar, {872, 598, 296, 28}},      {&e.levelRing, {0, 70, 520, 520}},
    };
    for (const auto& [component, bounds] : places)
    {
        // Names the control in a failure message, because two rectangles alone would not tell
        // which row of the table failed.
        SCOPED_TRACE(wnd::tips::tagOf(*component));
        EXPECT_EQ(component->getBounds(), bounds);
    }
    // The seed slider alone lays out in one line; the halo chip lies above the room slider.
    EXPECT_TRUE(e.seedSlider.inlineLayout);
    // In one line the track begins 65 units in and ends at 65 + 85 = 150, the slider's full width.
    // The stacked layout on the next line keeps the whole width of 142 and starts the track at y
    // 24 instead.
    EXPECT_EQ(e.seedSlider.slider.getBounds(), R(65, 2, 85, 22));
    EXPECT_EQ(e.cheekSlider.slider.getBounds(), R(0, 24, 142, 22));
    // JUCE paints children in index order and looks for the clicked one from the last backwards.
    // The halo chip's rectangle lies inside the room slider's, so with a lower index the slider
    // would cover it and take its clicks.
    EXPECT_GT(e.getIndexOfChildComponent(&e.haloChip), e.getIndexOfChildComponent(&e.roomSlider));
    EXPECT_EQ(e.hoodComponents.size(), 23u);
    // The ring lies above the spiral and the face sliders, the face's chips and buttons above it.
    const auto level = e.getIndexOfChildComponent(&e.levelRing);
    // The casts give the braced list a single element type, without which it could not be looped
    // over. The order matters because the ring's square reaches down to y 590 and so overlaps the
    // face sliders, which start at y 565.
    for (juce::Component* below : {static_cast<juce::Component*>(&e.spiral), static_cast<juce::Component*>(&e.faceCheekSlider),
                                   static_cast<juce::Component*>(&e.faceMixSlider)})
        EXPECT_LT(e.getIndexOfChildComponent(below), level);
    for (juce::Component* above : {static_cast<juce::Component*>(&e.limitChip), static_cast<juce::Component*>(&e.pauseChip),
                                   static_cast<juce::Component*>(&e.settingsButton), static_cast<juce::Component*>(&e.helpButton)})
        EXPECT_GT(e.getIndexOfChildComponent(above), level);
    // The preset bar's own parts.
    EXPECT_EQ(e.presetBar.prevButton.getBounds(), R(0, 0, 28, 28));
    // The parts run left to right with gaps of 6, 6 and 8: 28 + 6 = 34, 184 + 6 = 190, 218 + 8 =
    // 226. The save button ends at 296, the width of the whole bar.
    EXPECT_EQ(e.presetBar.combo.getBounds(), R(34, 0, 150, 28));
    EXPECT_EQ(e.presetBar.nextButton.getBounds(), R(190, 0, 28, 28));
    EXPECT_EQ(e.presetBar.saveButton.getBounds(), R(226, 0, 70, 28));
}

TEST_F(WindowControls, SwitchingSyncSwapsThePatienceSlidersWithinOneTickAndTheFaceSlidersFollowTheHood)
{
    // The flag is set before reopen() so that the window comes up with its hood open, and the
    // reference is taken afterwards so that it names the reopened editor.
    processor().hoodOpen = true;
    reopen();
    auto& e = *editor;
    EXPECT_TRUE(e.patienceSlider.isVisible());
    EXPECT_FALSE(e.patienceNoteSlider.isVisible());
    EXPECT_FALSE(e.faceCheekSlider.isVisible());
    EXPECT_FALSE(e.faceMixSlider.isVisible());

    // The switch is 132 wide, so x 100 falls in its right half, the side that turns sync on.
    e.syncSwitch.mouseDown(uitest::mouseAt(e.syncSwitch, {100.0f, 14.0f}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_GT(processor().parameters.getRawParameterValue("sync")->load(), 0.5f);
    e.tick();
    EXPECT_FALSE(e.patienceSlider.isVisible());
    EXPECT_TRUE(e.patienceNoteSlider.isVisible());

    // Closing the hood has to take effect at once, with no tick in between.
    e.setHoodOpen(false);
    EXPECT_FALSE(e.patienceSlider.isVisible());
    EXPECT_FALSE(e.patienceNoteSlider.isVisible());
    EXPECT_TRUE(e.faceCheekSlider.isVisible());
    EXPECT_TRUE(e.faceMixSlider.isVisible());
    // Sync is still on here, so a tick that chose the patience slider by sync alone would bring
    // the note slider back onto the closed window.
    e.tick();
    EXPECT_FALSE(e.patienceSlider.isVisible());
    EXPECT_FALSE(e.patienceNoteSlider.isVisible());
    for (auto* component : e.hoodComponents)
        EXPECT_FALSE(component->isVisible());
    EXPECT_TRUE(e.limitChip.isVisible());
    EXPECT_TRUE(e.pauseChip.isVisible());
}

TEST_F(WindowControls, TheWholeWindowWithItsControlsInEveryLook)
{
    processor().hoodOpen = true;
    reopen();
    const char* looks[] = {"ink", "glass", "signal"};
    for (int look = 0; look < 3; ++look)
    {
        // The look is picked by index through this property. The same index selects the palette
        // below, while the names serve only the image files.
        editor->getProperties().set("wndLook", look);
        const auto image = cskl::test::snapshot(*editor);
        cskl::test::savePng(image, juce::String("wendraxa-window-controls-") + looks[look]);
        const auto& p = wnd::theme::palette(look);
        // The freeze button's frame and the limit chip's frame are drawn.
        EXPECT_GT(uitest::countNear(image, {712, 598, 70, 28}, p.line, 20), 20);
        // The chip's frame is in the line colour or the hot colour depending on its state, which
        // this test does not set, so pixels of either colour count.
        EXPECT_GT(uitest::countNear(image, {457, 612, 49, 20}, p.line, 20) +
                      uitest::countNear(image, {457, 612, 49, 20}, wnd::theme::colour::hot, 30),
                  20);
    }
}
} // namespace

namespace
{
TEST_F(WindowControls, TheClosedWindowShowsCheekAndMixOnTheFace)
{
    processor().hoodOpen = false;
    reopen();
    const auto image = cskl::test::snapshot(*editor);
    cskl::test::savePng(image, "wendraxa-window-controls-closed");
    const auto& p = wnd::theme::palette(0);
    // The face sliders' thumbs are outlined in the text colour on their tracks (y 565 + 24 + 11).
    EXPECT_GT(uitest::countNear(image, {63, 589, 142, 22}, p.text, 30), 20);
    EXPECT_GT(uitest::countNear(image, {315, 589, 142, 22}, p.text, 30), 20);
}
} // namespace

namespace
{
// The same with the window's own 30 Hz timer running instead of single ticks.
TEST_F(WindowControls, ItsOwnTimerSwapsPatienceFollowsTipsAndFadesRows)
{
    processor().hoodOpen = true;
    reopen();
    wnd::tips::setEnabled(true);
    // At 30 Hz a tick comes about every 33 ms, so 100 ms leaves room for about three. The chip
    // must be seen on first, or finding it off later would prove nothing.
    wnd::test::pumpFor(100);
    ASSERT_TRUE(editor->tipsChip.lastShown);

    // These three changes bypass the window's controls, so it has to notice them by itself on a
    // later tick.
    processor().parameters.getParameter("sync")->setValueNotifyingHost(1.0f);
    wnd::tips::setEnabled(false);
    processor().mute[3] = true;
    wnd::test::pumpFor(150);
    EXPECT_TRUE(editor->patienceNoteSlider.isVisible());
    EXPECT_FALSE(editor->patienceSlider.isVisible());
    EXPECT_FALSE(editor->tipsChip.lastShown);
    // JUCE keeps a component's alpha in eight bits. 0.4 of 255 is exactly 102, so the value
    // survives the round trip and can be compared without a tolerance.
    EXPECT_EQ(editor->rows[3]->weightSlider.getAlpha(), 0.4f);
    wnd::tips::setEnabled(true);
}
} // namespace
