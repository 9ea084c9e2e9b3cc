// The window's mouse handling: every press on a control opens an undo edit and its release closes
// it, so one gesture is at most one undo step; popup clicks off the controls open the settings
// menu; a click on a transcript line asks for that answer again.
#include "wendraxa/editor/PluginEditor.h"
#include "wendraxa/engine/PluginProcessor.h"

namespace
{
// Controls whose popup click belongs to them (learn menus, the spiral's own menu), not to the window.
bool isControl(const juce::Component* component)
{
    return dynamic_cast<const wnd::ui::ValueSlider*>(component) != nullptr
           || dynamic_cast<const wnd::ui::ParamButton*>(component) != nullptr
           || dynamic_cast<const wnd::ui::ParamChip*>(component) != nullptr
           || dynamic_cast<const wnd::ui::ChoiceSwitch*>(component) != nullptr
           || dynamic_cast<const wnd::ui::SpiralView*>(component) != nullptr
           || dynamic_cast<const juce::ComboBox*>(component) != nullptr
           || dynamic_cast<const wnd::ui::LevelRing*>(component) != nullptr;
}
} // namespace

void WendraxaEditor::listenToChildren()
{
    // Listening on each child (with its nested children) rather than on the window itself means
    // the window's own events arrive once, through its own handlers, and the children's once too.
    for (auto* child : getChildren())
        if (child != tipsWindow.get())
            child->addMouseListener(this, true);
}

bool WendraxaEditor::isUndoExempt(const juce::Component* component) const
{
    return component == &undoButton || component == &redoButton || component == &tipsChip;
}

void WendraxaEditor::mouseDown(const juce::MouseEvent& event)
{
    auto* source = event.eventComponent;
    if (event.mods.isPopupMenu())
    {
        const juce::Component* control = nullptr;
        for (auto* c = source; c != nullptr && c != this && control == nullptr; c = c->getParentComponent())
            if (isControl(c))
                control = c;
        if (control == nullptr)
            showMenu(nullptr);
        else if (source != &spiral)
            openEditForPress();
        return;
    }
    if (isUndoExempt(source))
        return;
    if (source == this)
    {
        if (const auto answer = transcriptLineAt(event.getPosition()); answer > 0)
            processor.replayRequest.exchange(answer);
        return;
    }
    openEditForPress();
}

void WendraxaEditor::openEditForPress()
{
    pressInProgress = true;
    processor.openEdit();
}

void WendraxaEditor::closeEditForPress()
{
    pressInProgress = false;
    processor.endEdit();
}

void WendraxaEditor::mouseUp(const juce::MouseEvent& event)
{
    auto* source = event.eventComponent;
    if (source == this || isUndoExempt(source))
        return;
    // The framework delivers a double click after the release: its reset (a slider's or a gain
    // handle's) still belongs to this edit, which the double click then closes.
    if (event.getNumberOfClicks() >= 2)
        return;
    closeEditForPress();
}

void WendraxaEditor::mouseDoubleClick(const juce::MouseEvent& event)
{
    auto* source = event.eventComponent;
    if (source == this || isUndoExempt(source))
        return;
    closeEditForPress();
}

void WendraxaEditor::mouseMove(const juce::MouseEvent& event)
{
    if (event.eventComponent != this)
        return;
    setMouseCursor(transcriptLineAt(event.getPosition()) > 0 ? juce::MouseCursor::PointingHandCursor
                                                             : juce::MouseCursor::NormalCursor);
}
