// The hood's commands: undo and redo, unlock all, reordering the rows by their grips, adding an
// effect, the roll settings. Rack changes go through the processor's editRack (history check,
// rackLock, commit, undo step); settings changes make no undo step.
#include "lauvrin/editor/HoodPanel.h"

#include "lauvrin/processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace lauvrin::ui
{
namespace
{
using Change = LauvrinProcessor::Change;
// Must equal the 56 that layoutRows in HoodPanel.cpp writes as a plain number, or dragged rows
// would sit off their slots.
constexpr int kRowHeight = 56;
constexpr int kDelay = 5;
} // namespace

void HoodPanel::undo()
{
    ui.processor.undo();
    refresh();
}

void HoodPanel::redo()
{
    ui.processor.redo();
    refresh();
}

// The lambda clears the slot and value locks of the used slots and returns whether one of them had
// been set.
void HoodPanel::unlockAll()
{
    ui.processor.editRack (Change::lockOrVariant, true,
                           [] (lauvrin::Rack& rack)
                           {
                               bool any = false;
                               for (int s = 0; s < rack.numSlots; ++s)
                               {
                                   auto& slot = rack.slots[s];
                                   // The flag is read before it is cleared, or the result would
                                   // stay false.
                                   any = any || slot.locked;
                                   slot.locked = false;
                                   for (auto& lock : slot.lock)
                                   {
                                       any = any || lock;
                                       lock = false;
                                   }
                               }
                               return any;
                           });
    refresh();
}

// Wraps an edit into a callback instead of running it: the constructor stores the result as an
// onClick, while setGlide and setTail call it on the spot. The callback holds a plain this, so it
// must not outlive the panel.
std::function<void()> HoodPanel::editSettings (std::function<void (lauvrin::Settings&)> edit)
{
    return [this, edit = std::move (edit)]
    {
        ui.processor.editSettings (edit);
        refresh();
    };
}

void HoodPanel::setGlide (float v)
{
    // std::clamp would pass a NaN straight through, so a non-finite position becomes 0 first.
    const float position = std::clamp (std::isfinite (v) ? v : 0.0f, 0.0f, 1.0f);
    // Equal travel multiplies the time by an equal factor: 0 gives 0.05 s, 0.5 about 0.55 s and 1
    // gives 6 s. refresh inverts this with a logarithm, so change both together.
    editSettings ([position] (lauvrin::Settings& s) { s.glide = 0.05f * std::pow (120.0f, position); })();
}

void HoodPanel::setTail (float v)
{
    const float position = std::clamp (std::isfinite (v) ? v : 0.0f, 0.0f, 1.0f);
    // The same curve from 0.1 s to 10 s, with 1 s at the middle.
    editSettings ([position] (lauvrin::Settings& s) { s.tail = 0.1f * std::pow (100.0f, position); })();
}

// ---- Adding an effect ---------------------------------------------------------------------------

void HoodPanel::showAddMenu()
{
    const auto rack = ui.processor.rackCopy();
    const auto isEnabled = [&rack] (int t)
    {
        if (rack.numSlots == 0)
            return true;
        if (rack.numSlots > 5)
            return false;
        int count = 0;
        for (int s = 0; s < rack.numSlots; ++s)
            count += rack.slots[s].type == t ? 1 : 0;
        return count < 2;
    };
    // The menu answers after this method has returned, when the panel may be gone, hence the
    // SafePointer.
    effectMenu (getLookAndFeel(), -1, isEnabled)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addButton).withParentComponent (getTopLevelComponent()),
                        [safe = juce::Component::SafePointer<HoodPanel> (this)] (int result)
                        {
                            if (safe != nullptr)
                                safe->addEffect (result);
                        });
}

void HoodPanel::addEffect (int menuResult)
{
    // A dismissed menu gives 0; an item's id is its type plus one.
    if (menuResult <= 0)
        return;
    const int t = menuResult - 1;
    ui.processor.editRack (Change::structure, true,
                           [t] (lauvrin::Rack& rack)
                           {
                               // The menu's limits are tested again here, because the rack may
                               // have changed while the menu was open.
                               if (t < 0 || t > 15 || rack.numSlots > 5)
                                   return false;
                               int count = 0;
                               for (int s = 0; s < rack.numSlots; ++s)
                                   count += rack.slots[s].type == t ? 1 : 0;
                               if (rack.numSlots >= 2 && count >= 2)
                                   return false;
                               lauvrin::RackSlot added;
                               added.type = t;
                               added.variant = t == kDelay ? 3 : 0;
                               for (auto& v : added.value)
                                   v = 0.5f;
                               added.uid = 0; // the commit gives it a new one
                               added.colour = -1;
                               rack.slots[rack.numSlots++] = added;
                               return true;
                           });
    refresh();
}

// ---- Reordering ---------------------------------------------------------------------------------

void HoodPanel::rowDragStart (int row, const juce::MouseEvent& e)
{
    // Starting the drop at the row itself makes a press without movement end in rowDrop with equal
    // indices, so no edit is made.
    dragIndex = dropIndex = row;
    auto& dragged = *rows[static_cast<std::size_t> (row)];
    dragOffset = e.getPosition().y - dragged.getY();
    dragged.toFront (false);
}

void HoodPanel::rowDrag (const juce::MouseEvent& e)
{
    if (dragIndex < 0)
        return;
    const int n = shownRack.numSlots;
    const int top = rowsArea.getY();
    // Keeps the row between the first and last slot. With no rows the lower limit lies above the
    // top, and the outer max then still gives the top.
    const int y = std::max (top, std::min (e.getPosition().y - dragOffset, top + kRowHeight * (n - 1)));
    rows[static_cast<std::size_t> (dragIndex)]->setTopLeftPosition (rowsArea.getX(), y);
    // The nearest slot wins: 90 pixels below the top is 1.6 rows, so the drop index is 2.
    dropIndex = std::clamp (juce::roundToInt (static_cast<float> (y - top) / static_cast<float> (kRowHeight)), 0,
                            std::max (0, n - 1));
    for (int b = 0; b < n; ++b)
    {
        if (b == dragIndex)
            continue;
        int p = b;
        // Rows between the old and new place close the gap by one slot: dragging row 0 to 2 shows
        // rows 1 and 2 at places 0 and 1.
        if (dragIndex < b && b <= dropIndex)
            p = b - 1;
        else if (dropIndex <= b && b < dragIndex)
            p = b + 1;
        rows[static_cast<std::size_t> (b)]->setTopLeftPosition (rowsArea.getX(), top + kRowHeight * p);
    }
}

void HoodPanel::rowDrop (const juce::MouseEvent&)
{
    const int src = dragIndex, dst = dropIndex;
    // Cleared before the refresh below, which leaves the rows alone while dragIndex is set.
    dragIndex = dropIndex = -1;
    if (src >= 0 && dst >= 0 && src != dst)
        ui.processor.editRack (Change::structure, true,
                               [src, dst] (lauvrin::Rack& rack)
                               {
                                   if (src >= rack.numSlots || dst >= rack.numSlots)
                                       return false;
                                   const auto moved = rack.slots[src];
                                   // The copy direction matters because the ranges overlap. Moving
                                   // slot 0 to 2 copies slots 1 and 2 forward into 0 and 1; moving
                                   // 2 to 0 copies 0 and 1 from the back into 1 and 2.
                                   if (src < dst)
                                       std::copy (rack.slots + src + 1, rack.slots + dst + 1, rack.slots + src);
                                   else
                                       std::copy_backward (rack.slots + dst, rack.slots + src, rack.slots + src + 1);
                                   rack.slots[dst] = moved;
                                   return true;
                               });
    // Forces the rows back onto their slots even if the rack did not change, since the drag left
    // them at free positions.
    fullRefresh = true;
    refresh();
}
} // namespace lauvrin::ui
