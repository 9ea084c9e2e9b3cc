// Undo edits: one step per gesture on a control, none for a press that changes nothing or for the
// undo, redo and tips buttons; the double click's reset inside its gesture; where popup clicks go;
// transcript clicks asking for a replay.
#include "EditorRig.h"

namespace
{
using wnd::test::EditorTest;

// Plays whole gestures without a real mouse: each event goes to the control and then to the
// window, and the tests read the processor's undo list, redo list and editOpen flag. A press opens
// an edit, and the end of the gesture closes it and stores a step only if something changed.
// Helpers must keep that order, since a control may already have changed its value when the window
// hears the press.
class UndoEdits : public EditorTest
{
protected:
    // A press as the framework delivers it: the control first, then the window listening to it.
    void down(juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        const auto e = uitest::mouseAt(c, at, mods, clicks);
        c.mouseDown(e);
        editor->mouseDown(e);
    }
    void up(juce::Component& c, juce::Point<float> at, juce::Point<float> from, int clicks = 1)
    {
        // Carries the point of the press along with the release point, so the event describes a
        // drag when the two differ and a click when they match.
        const auto e = uitest::mouseAt(c, at, {}, clicks, from);
        c.mouseUp(e);
        editor->mouseUp(e);
        // The framework sends the double click after the second release, so a reset made there
        // reaches the control later than its mouseUp.
        if (clicks >= 2)
        {
            c.mouseDoubleClick(e);
            editor->mouseDoubleClick(e);
        }
    }
    juce::Point<float> outputHandle()
    {
        auto& ring = editor->levelRing;
        // Computed from the current gain on each call, because the handle moves along the ring
        // with the value. A point kept from before a change would miss it.
        return ring.ringPoint(wnd::ui::LevelRing::angle(1, wnd::ui::LevelRing::gainFraction(ring.gainDb(1))), 245.0f);
    }
    float outputDb() { return editor->levelRing.gainDb(1); }
};

TEST_F(UndoEdits, AWholeDragIsOneStepHoldingTheValuesBeforeIt)
{
    auto& ring = editor->levelRing;
    // Puts an entry in the redo list first; otherwise the check that a new step empties it would
    // pass without proving anything.
    processor().redoList.push_back(processor().snapshot());
    const auto before = processor().snapshot();
    const auto start = outputHandle();
    down(ring, start);
    EXPECT_TRUE(processor().editOpen);
    // Three moves within one press must not become three steps. The last one, 10 pixels up, brings
    // the output to +1.5 dB.
    for (float dy : {-2.0f, -5.0f, -10.0f})
        ring.mouseDrag(uitest::mouseAt(ring, start.translated(0.0f, dy), {}, 1, start));
    up(ring, start.translated(0.0f, -10.0f), start);
    EXPECT_NEAR(outputDb(), 1.5f, 1e-4f);
    ASSERT_EQ(processor().undoList.size(), 1u);
    EXPECT_EQ(processor().undoList.back(), before);
    EXPECT_TRUE(processor().redoList.empty());

    // The single step returns straight to 0 dB and not to one of the values in between, and redo
    // goes back to the end of the drag.
    editor->undoButton.onClick();
    EXPECT_NEAR(outputDb(), 0.0f, 1e-4f);
    editor->redoButton.onClick();
    EXPECT_NEAR(outputDb(), 1.5f, 1e-4f);
}

TEST_F(UndoEdits, APressChangingNothingKeepsBothListsAndUndoRedoAndTipsOpenNoEdit)
{
    // Both lists start with one entry, so an unwanted step would show up as a second undo entry
    // and a cleared redo list.
    processor().undoList.push_back(processor().snapshot());
    processor().redoList.push_back(processor().snapshot());
    auto& ring = editor->levelRing;
    down(ring, outputHandle());
    up(ring, outputHandle(), outputHandle());
    EXPECT_FALSE(processor().editOpen);
    EXPECT_EQ(processor().undoList.size(), 1u);
    EXPECT_EQ(processor().redoList.size(), 1u);

    for (juce::Component* exempt : {static_cast<juce::Component*>(&editor->undoButton),
                                    static_cast<juce::Component*>(&editor->redoButton),
                                    static_cast<juce::Component*>(&editor->tipsChip)})
    {
        // Only the window hears this press, so what is tested is its decision to open an edit,
        // apart from the action of the buttons themselves.
        editor->mouseDown(uitest::mouseAt(*exempt, {5.0f, 5.0f}));
        EXPECT_FALSE(processor().editOpen);
    }
}

TEST_F(UndoEdits, ADoubleClickResetIsItsOwnStepAfterTheDrags)
{
    auto& ring = editor->levelRing;
    auto& gain = *processor().parameters.getParameter("outputGain");
    // Set through the parameter and not by a gesture, so this change adds no step of its own to
    // the count below.
    gain.setValueNotifyingHost(gain.convertTo0to1(-6.0f));
    const auto at = outputHandle();
    down(ring, at);
    up(ring, at, at);
    // The first click changed nothing and left no step. The second press counts two clicks and its
    // reset comes after the release, yet that one step must still hold the −6 dB from before it.
    down(ring, at, {}, 2);
    up(ring, at, at, 2);
    EXPECT_FALSE(processor().editOpen);
    EXPECT_NEAR(outputDb(), 0.0f, 1e-4f);
    ASSERT_EQ(processor().undoList.size(), 1u);
    editor->undoButton.onClick();
    EXPECT_NEAR(outputDb(), -6.0f, 1e-4f);
}

TEST_F(UndoEdits, PopupClicksOnControlsOpenAnEditAndOnTheSpiralNeither)
{
    const auto right = juce::ModifierKeys::rightButtonModifier;
    for (juce::Component* control : {static_cast<juce::Component*>(&editor->cheekSlider.slider),
                                     static_cast<juce::Component*>(&editor->haloChip),
                                     static_cast<juce::Component*>(&editor->voicesSwitch),
                                     static_cast<juce::Component*>(&editor->freezeButton)})
    {
        // Closed again before each press, so that an edit left open by the previous control cannot
        // make the next one pass.
        processor().editOpen = false;
        editor->mouseDown(uitest::mouseAt(*control, {5.0f, 5.0f}, right));
        EXPECT_TRUE(processor().editOpen);
    }
    processor().editOpen = false;
    editor->mouseDown(uitest::mouseAt(editor->levelRing, outputHandle(), right));
    EXPECT_TRUE(processor().editOpen);

    processor().editOpen = false;
    // The spiral has no value to edit, unlike the ring just above, so a right press on it must
    // leave the flag down.
    editor->mouseDown(uitest::mouseAt(editor->spiral, {260.0f, 240.0f}, right));
    EXPECT_FALSE(processor().editOpen);
}

TEST_F(UndoEdits, PopupClicksOffTheControlsOpenOneSettingsMenu)
{
    if (!uitest::hasDisplay())
        GTEST_SKIP() << "pop-up menus need a display";
    // Gives the editor a parent whose children can be counted: the menu appears there as the
    // second one. The parent does not own the editor, which stays with the fixture.
    juce::Component window;
    window.setBounds(0, 0, 1200, 640);
    window.addAndMakeVisible(*editor);
    editor->setHoodOpen(true);
    const auto right = juce::ModifierKeys::rightButtonModifier;
    for (juce::Component* place : {static_cast<juce::Component*>(editor.get()),
                                   static_cast<juce::Component*>(&editor->settingsButton),
                                   static_cast<juce::Component*>(editor->rows[0].get())})
    {
        editor->mouseDown(uitest::mouseAt(*place, {3.0f, 3.0f}, right));
        uitest::pumpMessages();
        EXPECT_EQ(window.getNumChildComponents(), 2); // the editor and one menu
        EXPECT_FALSE(processor().editOpen);
        // Closed before the next place is tried, otherwise its menu would be counted on top of
        // this one.
        juce::PopupMenu::dismissAllActiveMenus();
        uitest::pumpMessages();
    }
}

TEST_F(UndoEdits, ALineClickIsOneReplayRequestAndNoneWithTheHoodClosed)
{
    editor->setHoodOpen(true);
    wnd::dsp::Plan plan;
    plan.answer = 5;
    processor().transcript.write(5, plan);
    processor().answerCount = 5;
    editor->mouseDown(uitest::mouseAt(*editor, {700.0f, 400.0f}));
    // Reading with exchange also clears the request, so the later check for 0 proves that the
    // click with the hood closed made no new one.
    EXPECT_EQ(processor().replayRequest.exchange(0), 5);
    EXPECT_FALSE(processor().editOpen);
    editor->mouseMove(uitest::mouseAt(*editor, {700.0f, 400.0f}));
    EXPECT_EQ(editor->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));

    editor->setHoodOpen(false);
    editor->mouseDown(uitest::mouseAt(*editor, {700.0f, 400.0f}));
    EXPECT_EQ(processor().replayRequest.load(), 0);
    editor->mouseMove(uitest::mouseAt(*editor, {700.0f, 400.0f}));
    EXPECT_EQ(editor->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
}

TEST_F(UndoEdits, ClosingTheWindowMidGestureKeepsTheStep)
{
    auto& ring = editor->levelRing;
    const auto start = outputHandle();
    down(ring, start);
    ring.mouseDrag(uitest::mouseAt(ring, start.translated(0.0f, -20.0f), {}, 1, start));
    // Destroys the window with the button still down, so no mouseUp ever arrives and closing has
    // to finish the edit itself. The ring reference points into the editor and must not be used
    // after this.
    editor.reset();
    EXPECT_FALSE(processor().editOpen);
    EXPECT_EQ(processor().undoList.size(), 1u);
}
TEST_F(UndoEdits, ControlsThatChangeOnThePressStillGiveOneStepWithTheValueBefore)
{
    // The control hears the press before the window does; a chip, a switch and a slider's jump to
    // the pointer change their value right there.
    const auto plain = [&](const char* id) { return processor().parameters.getRawParameterValue(id)->load(); };
    const bool haloBefore = plain("halo") > 0.5f;
    // The chip has already flipped when the window opens its edit. A snapshot taken only then
    // would hold the new value, and the last undo in this test would not bring the old one back.
    down(editor->haloChip, {5.0f, 5.0f});
    up(editor->haloChip, {5.0f, 5.0f}, {5.0f, 5.0f});
    EXPECT_NE(plain("halo") > 0.5f, haloBefore);
    ASSERT_EQ(processor().undoList.size(), 1u);

    auto& slider = editor->cheekSlider.slider;
    const float cheekBefore = plain("cheek");
    // Two pixels from the right end, far enough along for the jump to the pointer to change the
    // value at the press, before any drag.
    const juce::Point<float> far(static_cast<float>(slider.getWidth() - 2), slider.getHeight() * 0.5f);
    down(slider, far);
    slider.mouseDrag(uitest::mouseAt(slider, far.translated(-3.0f, 0.0f), {}, 1, far));
    up(slider, far.translated(-3.0f, 0.0f), far);
    EXPECT_NE(plain("cheek"), cheekBefore);
    ASSERT_EQ(processor().undoList.size(), 2u);
    EXPECT_FALSE(processor().editOpen);

    // Steps come back in reverse order: the slider first, then the chip. The cheek value must
    // return exactly, not just approximately.
    editor->undoButton.onClick();
    EXPECT_EQ(plain("cheek"), cheekBefore);
    editor->undoButton.onClick();
    EXPECT_EQ(plain("halo") > 0.5f, haloBefore);
}

TEST_F(UndoEdits, AWheelTurnWithoutAPressIsOneStep)
{
    auto& slider = editor->memorySlider.slider;
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.5f;
    // No press or release surrounds a wheel turn, so the edit has to be opened and closed within
    // this one call.
    slider.mouseWheelMove(uitest::mouseAt(slider, {20.0f, 10.0f}), wheel);
    EXPECT_FALSE(processor().editOpen);
    EXPECT_EQ(processor().undoList.size(), 1u);
}
} // namespace
