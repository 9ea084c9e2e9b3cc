// Presses on the undo and redo buttons stay out of the undo history: they neither record a step
// nor leave one open for the next press elsewhere to close.
#include "EditorRig.h"

namespace
{
class UndoPresses : public plntest::EditorTest
{
protected:
    void click (juce::Button& button)
    {
        const auto e = uitest::mouseAt (button, { 5.0f, 5.0f });
        editor->mouseDown (e);
        button.onClick();
        editor->mouseUp (e);
    }

    // A press and release on the background that changes nothing.
    void touchBackground()
    {
        const auto e = uitest::mouseAt (editor->surface, { 300.0f, 20.0f });
        editor->mouseDown (e);
        editor->mouseUp (e);
    }
};
} // namespace

TEST_F (UndoPresses, NeitherRecordNorLeaveAStepOpen)
{
    click (editor->limitButton);
    ASSERT_EQ (processor->undoStack.size(), 1u);

    click (editor->undoButton);
    EXPECT_EQ (value ("outLimit"), 1.0f);
    touchBackground();
    EXPECT_TRUE (processor->undoStack.empty());
    EXPECT_EQ (processor->redoStack.size(), 1u);

    click (editor->redoButton);
    EXPECT_EQ (value ("outLimit"), 0.0f);
    touchBackground();
    EXPECT_EQ (processor->undoStack.size(), 1u);
    EXPECT_TRUE (processor->redoStack.empty());

    // And the step after them is recorded as usual.
    click (editor->limitButton);
    EXPECT_EQ (processor->undoStack.size(), 2u);
}
