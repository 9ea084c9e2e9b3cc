/*
 * Turns parameter gestures into undo edits: it listens to each undoable parameter, opens an edit
 * when a gesture starts and leaves the closing to the window while a press is held.
 */
#include "wendraxa/editor/GestureEdits.h"

#include "wendraxa/engine/EditHistory.h"
#include "wendraxa/engine/PluginProcessor.h"

namespace wnd::ui
{
GestureEdits::GestureEdits(WendraxaProcessor& owner, std::function<bool()> pressing)
    : processor(owner), pressInProgress(std::move(pressing))
{
    for (auto* parameter : processor.getParameters())
        if (wnd::undoable(parameter))
        {
            parameter->addListener(this);
            watched.add(parameter);
        }
}

GestureEdits::~GestureEdits()
{
    // The parameters keep plain listener pointers, so this object must be taken off each one it
    // joined before it goes.
    for (auto* parameter : watched)
        parameter->removeListener(this);
}

void GestureEdits::parameterGestureChanged(int, bool starting)
{
    // The edit history belongs to the message thread; gestures started elsewhere are not the user's.
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return;
    if (starting)
        processor.openEdit();
    else if (!pressInProgress())
        processor.endEdit();
}
} // namespace wnd::ui
