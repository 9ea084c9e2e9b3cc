/*
 * Shows one rack slot and turns clicks, menu choices and slider drags into edits of the
 * processor's rack. The parent hands a slot to set, which copies it for painting; an edit does not
 * touch that copy but goes through editRack, and the row shows the result at the next set. The row
 * is bound to a position, not to an effect, so each edit checks its index against the rack it is
 * given. A value drag also runs a host parameter gesture from start to end, and a grip drag is
 * passed on to the parent's callbacks.
 */
#include "lauvrin/editor/Row.h"

#include "lauvrin/engine/FxInfo.h"
#include "lauvrin/engine/FxText.h"
#include "lauvrin/processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace lauvrin::ui
{
namespace
{
using Change = LauvrinProcessor::Change;

constexpr float kFadedAlpha = 0.45f;
constexpr int kDelay = 5;

// Keeps table lookups within the 16 types even when a slot carries a number outside them.
int clampedType (int type) noexcept
{
    return std::clamp (type, 0, 15);
}

// Counts slots in use; whatever lies beyond numSlots is ignored. The type menu and chooseType
// build their limit of two effects of one type on it.
int countOfType (const lauvrin::Rack& rack, int type) noexcept
{
    int count = 0;
    for (int s = 0; s < rack.numSlots; ++s)
        count += rack.slots[s].type == type ? 1 : 0;
    return count;
}
} // namespace

// `isEnabled` is called while the menu is being built and is not kept, so a caller may pass a
// lambda that refers to its own locals.
juce::PopupMenu effectMenu (juce::LookAndFeel& lookAndFeel, int currentType, const std::function<bool (int)>& isEnabled)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    for (const auto& group : lauvrin::fxtext::groups)
    {
        menu.addSectionHeader (group.name);
        for (int i = 0; i < group.count; ++i)
        {
            const int type = group.types[i];
            // The id is the type plus one, because type 0 would otherwise look like a dismissed
            // menu. chooseType takes the one off again.
            menu.addItem (type + 1, lauvrin::fxtext::entry (type).name, isEnabled (type), type == currentType);
        }
    }
    return menu;
}

bool Row::hasVariants (int type) noexcept
{
    // Bit n of the mask answers for type n: bit 5 is set, so type 5 has variants; bit 3 is clear,
    // so type 3 has none. The range test must come first, since shifting by a negative count is
    // undefined.
    return type >= 0 && type <= 15 && ((0xD7B4 >> type) & 1) != 0;
}

Row::Row (Ui& context, int slotIndex)
    : ui (context),
      index (slotIndex),
      lockButton (context, Button::Style::iconOnly, Button::Icon::lockOpen, {}),
      removeButton (context, Button::Style::iconOnly, Button::Icon::remove, {}),
      muteButton (context, Button::Style::pill, Button::Icon::none, "M"),
      soloButton (context, Button::Style::pill, Button::Icon::none, "S")
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);

    // Each slider's callbacks capture `p` by value, as the loop variable is gone when they run.
    // The row owns the sliders, so the captured `this` outlives them.
    for (int p = 0; p < 4; ++p)
    {
        auto slider = std::make_unique<ValueSlider> (ui);
        slider->onLockClick = [this, p] { toggleValueLock (p); };
        slider->onDragStart = [this, p] { valueDragStart (p); };
        slider->onChange = [this, p] (float v) { valueChange (p, v); };
        slider->onDragEnd = [this, p] { valueDragEnd (p); };
        addAndMakeVisible (*slider);
        sliders[static_cast<std::size_t> (p)] = std::move (slider);
    }

    lockButton.onClick = [this] { toggleEffectLock(); };
    removeButton.onClick = [this] { removeEffect(); };
    lockButton.setTitle ("Lock this effect");
    removeButton.setTitle ("Remove this effect");
    addAndMakeVisible (lockButton);
    addAndMakeVisible (removeButton);

    muteButton.onClick = [this] { toggleMute(); };
    soloButton.onClick = [this] { toggleSolo(); };
    muteButton.setTitle ("Mute this effect (bypass)");
    soloButton.setTitle ("Solo this effect (bypass all others)");
    addAndMakeVisible (muteButton);
    addAndMakeVisible (soloButton);
}

Row::~Row()
{
    // A window closed in the middle of a value drag: the host's gesture must not stay open.
    for (int p = 0; p < 4; ++p)
        if (gestureOpen[static_cast<std::size_t> (p)])
            valueDragEnd (p);
}

// The parameter belongs to the row's position and value number, whatever effect sits there. The
// result may be null, and callers test for it.
juce::RangedAudioParameter* Row::hostParameter (int p) const
{
    return ui.processor.parameters.getParameter (LauvrinProcessor::slotParamId (index, p));
}

juce::Colour Row::slotColour() const
{
    const auto& t = ui.look();
    // A colour outside 0 to 15, such as the -1 chooseType writes, falls back to palette entry 0
    // instead of reading past the table.
    const int c = slot.colour >= 0 && slot.colour <= 15 ? slot.colour : 0;
    const float hue = ui.processor.colourPalette().hue[c] / 360.0f;
    // Subtracting the floor wraps the hue into 0 to 1: 390 degrees gives 1.083 and becomes 0.083,
    // and -30 degrees becomes 0.917.
    const float h = hue - std::floor (hue);
    return juce::Colour::fromHSL (h, std::min (t.saturation + 0.05f, 0.95f), t.rowLightness, 1.0f);
}

void Row::resized()
{
    const int w = getWidth();
    removeButton.setBounds (w - 26, 17, 22, 22);
    lockButton.setBounds (w - 58, 14, 28, 28);
    muteButton.setBounds (164, 10, 16, 16);
    soloButton.setBounds (164, 30, 16, 16);
    // The four sliders share what the fixed parts leave over. At a width of 654 each is 90 wide
    // and they start at 190, 292, 394 and 496; the last ends at 586, ten pixels before the lock
    // button.
    const float c = static_cast<float> (w - 294) / 4.0f;
    for (int p = 0; p < 4; ++p)
        sliders[static_cast<std::size_t> (p)]->setBounds (190 + juce::roundToInt (static_cast<float> (p) * (c + 12.0f)), 8,
                                                          juce::roundToInt (c), 40);
}

void Row::set (const lauvrin::RackSlot& newSlot, int newCount, bool newAudible)
{
    slot = newSlot;
    slotCount = newCount;
    audible = newAudible;
    // Worked out before the sliders are set, because they are given this colour too.
    colour = slotColour();

    const int type = clampedType (slot.type);
    const auto& text = lauvrin::fxtext::entry (type);
    for (int p = 0; p < 4; ++p)
        sliders[static_cast<std::size_t> (p)]->set (text.label[p],
                                                    lauvrin::fxtext::formatValue (type, slot.variant, p, slot.value[p]),
                                                    slot.value[p], slot.lock[p], ! (type == 1 && p == 3), colour);

    const auto lockIcon = slot.locked ? Button::Icon::lockClosed : Button::Icon::lockOpen;
    // The button repaints on a real change, so frequent calls of set cost little here.
    if (lockButton.icon != lockIcon || lockButton.on != slot.locked)
    {
        lockButton.icon = lockIcon;
        lockButton.on = slot.locked;
        lockButton.repaint();
    }
    lockButton.setTitle (slot.locked ? "Unlock this effect" : "Lock this effect");
    // The same limit as in removeEffect: a rack of three effects can't lose another.
    removeButton.setEnabled (slotCount >= 4);

    const auto& t = ui.look();
    // The accent is compared as well as the state, since a change of look alters the colour while
    // `on` stays the same.
    const auto follow = [] (Button& button, bool on, juce::Colour accent)
    {
        if (button.on == on && button.accentColour == accent)
            return;
        button.on = on;
        button.accentColour = accent;
        button.repaint();
    };
    follow (muteButton, slot.mute, t.accent);
    follow (soloButton, slot.solo, t.text);

    const float alpha = audible ? 1.0f : kFadedAlpha;
    for (auto& slider : sliders)
        if (slider->getAlpha() != alpha)
            slider->setAlpha (alpha);
    repaint();
}

void Row::paint (juce::Graphics& g)
{
    const auto& t = ui.look();
    const int w = getWidth(), h = getHeight();
    const float fh = static_cast<float> (h);

    g.fillAll (slot.locked ? t.lockedRow : t.panel);
    g.setColour (t.line);
    g.fillRect (0, h - 1, w, 1);
    g.setColour (colour);
    g.fillRect (0, 0, 3, h - 1);

    // The grip is six dots in two columns of three, drawn brighter while it is held.
    g.setColour (gripHeld ? t.text : t.textFaint);
    for (const float x : { 12.0f, 18.0f })
        for (const float dy : { -5.0f, 0.0f, 5.0f })
            g.fillEllipse (juce::Rectangle<float> (2.8f, 2.8f).withCentre ({ x, fh / 2.0f + dy }));

    g.setColour (colour);
    g.setFont (t.controlFont);
    g.drawText (juce::String (index + 1).paddedLeft ('0', 2), juce::Rectangle<int> (28, 0, 26, h),
                juce::Justification::centredLeft, false);

    const int type = clampedType (slot.type);
    const bool variants = hasVariants (type);
    // Hover is worked out from the mouse position at each paint and not stored, so mouseMove has
    // to request a repaint for it to follow the pointer.
    bool nameHover = false, variantHover = false;
    if (isMouseOver (true))
    {
        const auto at = getMouseXYRelative();
        nameHover = inNameZone (at.x, at.y);
        variantHover = variants && inVariantZone (at.x, at.y);
    }
    const float a = audible ? 1.0f : kFadedAlpha;

    const juce::String name = lauvrin::fxtext::entry (type).name;
    g.setFont (t.nameFont);
    g.setColour ((nameHover ? t.accent : t.text).withMultipliedAlpha (a));
    g.drawFittedText (t.upperCase ? name.toUpperCase() : name, juce::Rectangle<int> (62, 9, 98, 24),
                      juce::Justification::bottomLeft, 1, 0.75f);

    g.setFont (t.captionFont);
    const auto variantName = lauvrin::fxtext::variantName (type, slot.variant);
    // A type with variants gives up ten pixels of text width to the chevron, which starts where
    // the text box ends: 62 + 88 = 150.
    if (variants)
    {
        Button::drawIcon (g, Button::Icon::chevronDown, { 150.0f, 34.0f, 10.0f, 13.0f },
                          variantHover ? t.accent : t.textFaint, 1.4f);
        g.setColour ((variantHover ? t.accent : t.textDim).withMultipliedAlpha (a));
        g.drawFittedText (variantName, juce::Rectangle<int> (62, 34, 88, 13), juce::Justification::centredLeft, 1, 0.6f);
    }
    else
    {
        g.setColour (t.textDim.withMultipliedAlpha (a));
        g.drawFittedText (variantName, juce::Rectangle<int> (62, 34, 98, 13), juce::Justification::centredLeft, 1, 0.6f);
    }
}

void Row::mouseMove (const juce::MouseEvent& e)
{
    const int x = e.getPosition().x, y = e.getPosition().y;
    // The zones are tested in the same order as in mouseDown, so the cursor announces what a click
    // there will do.
    if (inGrip (x))
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (inNameZone (x, y) || (inVariantZone (x, y) && hasVariants (slot.type)))
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
    // Repaints the strip from x = 60 to 190 that holds the name and variant, leaving the sliders
    // out. The test above keeps the width from going negative in a row not yet laid out.
    if (getWidth() > 60 && getHeight() > 0)
        repaint (60, 0, std::min (getWidth(), 190) - 60, std::min (getHeight(), 56));
}

void Row::mouseDown (const juce::MouseEvent& e)
{
    const int x = e.getPosition().x, y = e.getPosition().y;
    if (inGrip (x))
    {
        // Marks this press as a row drag; mouseDrag and mouseUp ignore presses that began
        // elsewhere in the row.
        gripHeld = true;
        if (onFlash)
            onFlash (static_cast<unsigned int> (slot.uid));
        // The event is converted to the parent's coordinates, as the drag runs across several
        // rows. Without a parent there is nothing to convert to and the callback is skipped.
        if (onDragStart && getParentComponent() != nullptr)
            onDragStart (e.getEventRelativeTo (getParentComponent()));
        repaint();
    }
    else if (inNameZone (x, y))
        showTypeMenu();
    else if (inVariantZone (x, y) && hasVariants (slot.type))
        showVariantMenu();
}

void Row::mouseDrag (const juce::MouseEvent& e)
{
    if (gripHeld && onDrag && getParentComponent() != nullptr)
        onDrag (e.getEventRelativeTo (getParentComponent()));
}

void Row::mouseUp (const juce::MouseEvent& e)
{
    if (! gripHeld)
        return;
    // Released before onDrop runs, so a handler that updates the rows finds this one no longer
    // held.
    gripHeld = false;
    repaint();
    if (onDrop && getParentComponent() != nullptr)
        onDrop (e.getEventRelativeTo (getParentComponent()));
}

juce::PopupMenu Row::typeMenu()
{
    // The counts come from a fresh copy of the rack, not from the slot last shown, so they include
    // changes the row has not yet displayed.
    const auto rack = ui.processor.rackCopy();
    const int row = index;
    const auto isEnabled = [&rack, row] (int t)
    {
        if (row >= rack.numSlots)
            return false;
        // The current type stays enabled even when the rack holds two of it. Any other type is
        // offered while fewer than two slots use it.
        if (t == rack.slots[row].type)
            return true;
        return countOfType (rack, t) < 2;
    };
    return effectMenu (getLookAndFeel(), slot.type, isEnabled);
}

void Row::showTypeMenu()
{
    // The menu returns at once and the row may be gone when the choice arrives, hence the
    // SafePointer.
    typeMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition().withParentComponent (getTopLevelComponent()),
                        [safe = juce::Component::SafePointer<Row> (this)] (int result)
                        {
                            if (safe != nullptr)
                                safe->chooseType (result);
                        });
}

juce::PopupMenu Row::variantMenu()
{
    const int type = clampedType (slot.type);
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSectionHeader (lauvrin::fxtext::entry (type).name);
    // Ids start at 1 here too: variant 0 is item 1, and chooseVariant subtracts the one.
    for (int i = 0; i < mqe::fxInfo (type).variants; ++i)
        menu.addItem (i + 1, lauvrin::fxtext::variantName (type, i), true, i == slot.variant);
    return menu;
}

void Row::showVariantMenu()
{
    variantMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition().withParentComponent (getTopLevelComponent()),
                        [safe = juce::Component::SafePointer<Row> (this)] (int result)
                        {
                            if (safe != nullptr)
                                safe->chooseVariant (result);
                        });
}

// ---- Edits --------------------------------------------------------------------------------------

void Row::toggleValueLock (int p)
{
    // The edit runs on the rack the processor passes in, which may have fewer slots than when the
    // row was drawn. Returning false reports that nothing was changed; the other edits below
    // follow the same pattern.
    ui.processor.editRack (Change::lockOrVariant, true,
                           [this, p] (lauvrin::Rack& rack)
                           {
                               if (p < 0 || p > 3 || index >= rack.numSlots)
                                   return false;
                               rack.slots[index].lock[p] = ! rack.slots[index].lock[p];
                               return true;
                           });
}

void Row::valueDragStart (int p)
{
    // One undo step for the whole drag, pushed before its first value is written. valueChange
    // pushes none itself, or a single drag would fill the history.
    ui.processor.pushUndoStep();
    if (auto* parameter = hostParameter (p))
    {
        parameter->beginChangeGesture();
        // Set when a gesture was really begun, so the destructor knows which ones it still has to
        // end.
        gestureOpen[static_cast<std::size_t> (p)] = true;
    }
    if (onFlash)
        onFlash (static_cast<unsigned int> (slot.uid));
}

void Row::valueChange (int p, float v)
{
    // The finite test must come before the clamp, because std::clamp would let a NaN through. NaN
    // and infinity become 0; 1.2 becomes 1.
    const float value = std::clamp (std::isfinite (v) ? v : 0.0f, 0.0f, 1.0f);
    const bool done = ui.processor.editRack (Change::values, false,
                                             [this, p, value] (lauvrin::Rack& rack)
                                             {
                                                 if (index >= rack.numSlots || p < 0 || p > 3)
                                                     return false;
                                                 rack.slots[index].value[p] = value;
                                                 return true;
                                             });
    // If the slot has gone, the host parameter is left alone. Past this point `index` and `p` are
    // known to be in range for the array below.
    if (! done)
        return;
    // The host is not notified when its parameter already holds the value within a millionth.
    if (auto* parameter = hostParameter (p))
        if (std::abs (parameter->getValue() - value) > 0.000001f)
            parameter->setValueNotifyingHost (value);
    // The array is flat with four values per row: row 2, value 3 is entry 4 * 2 + 3 = 11.
    ui.processor.lastSeen[static_cast<std::size_t> (4 * index + p)].store (value);
}

void Row::valueDragEnd (int p)
{
    if (auto* parameter = hostParameter (p))
        parameter->endChangeGesture();
    // Clearing the flag keeps the destructor from ending the same gesture a second time.
    gestureOpen[static_cast<std::size_t> (p)] = false;
}

void Row::toggleEffectLock()
{
    ui.processor.editRack (Change::lockOrVariant, true,
                           [this] (lauvrin::Rack& rack)
                           {
                               if (index >= rack.numSlots)
                                   return false;
                               rack.slots[index].locked = ! rack.slots[index].locked;
                               return true;
                           });
}

void Row::removeEffect()
{
    ui.processor.editRack (Change::structure, true,
                           [this] (lauvrin::Rack& rack)
                           {
                               // Checked again here although the button is disabled below four
                               // slots, because the rack may have changed since the last set.
                               if (rack.numSlots < 4 || index >= rack.numSlots)
                                   return false;
                               // The later slots move up by one, so their order is kept. Removing
                               // index 1 of four moves slots 2 and 3 to 1 and 2 and leaves three
                               // in use.
                               for (int s = index; s < rack.numSlots - 1; ++s)
                                   rack.slots[s] = rack.slots[s + 1];
                               // The last slot was copied upwards or is the one removed; it is
                               // reset so that no stale effect stays behind the count.
                               rack.slots[rack.numSlots - 1] = lauvrin::RackSlot {};
                               --rack.numSlots;
                               return true;
                           });
}

void Row::toggleMute()
{
    ui.processor.editRack (Change::muteOrSolo, false,
                           [this] (lauvrin::Rack& rack)
                           {
                               if (index >= rack.numSlots)
                                   return false;
                               rack.slots[index].mute = ! rack.slots[index].mute;
                               return true;
                           });
}

void Row::toggleSolo()
{
    ui.processor.editRack (Change::muteOrSolo, false,
                           [this] (lauvrin::Rack& rack)
                           {
                               if (index >= rack.numSlots)
                                   return false;
                               // Flips this slot alone and leaves the other solo flags as they
                               // are, so several effects can be soloed together.
                               rack.slots[index].solo = ! rack.slots[index].solo;
                               return true;
                           });
}

void Row::chooseType (int menuResult)
{
    if (menuResult <= 0)
        return;
    const int t = menuResult - 1;
    ui.processor.editRack (Change::structure, true,
                           [this, t] (lauvrin::Rack& rack)
                           {
                               // The rack may have changed while the menu was open, so the limit
                               // of two is tested again. Choosing the type already in the slot
                               // changes nothing and keeps its values.
                               if (t < 0 || t > 15 || index >= rack.numSlots || rack.slots[index].type == t
                                   || countOfType (rack, t) >= 2)
                                   return false;
                               const auto& old = rack.slots[index];
                               lauvrin::RackSlot fresh;
                               fresh.type = t;
                               // The delay starts on variant 3, every other type on variant 0.
                               fresh.variant = t == kDelay ? 3 : 0;
                               // The new effect's values start in the middle, since the old
                               // settings belonged to other controls. The locks on single values
                               // are not carried over either, unlike the effect lock, mute and
                               // solo below.
                               for (auto& v : fresh.value)
                                   v = 0.5f;
                               fresh.locked = old.locked;
                               fresh.mute = old.mute;
                               fresh.solo = old.solo;
                               fresh.uid = 0; // the commit gives it a new one
                               fresh.colour = -1;
                               // `old` refers to this very slot, so whatever is kept from it must
                               // be read before this assignment.
                               rack.slots[index] = fresh;
                               return true;
                           });
}

void Row::chooseVariant (int menuResult)
{
    if (menuResult <= 0)
        return;
    ui.processor.editRack (Change::lockOrVariant, true,
                           [this, menuResult] (lauvrin::Rack& rack)
                           {
                               if (index >= rack.numSlots)
                                   return false;
                               auto& target = rack.slots[index];
                               // The limit comes from the type now in the rack, which may differ
                               // from the one the menu was built for. Item 6 on a type with three
                               // variants gives min(5, 2) = 2.
                               const int variant = std::min (menuResult - 1, mqe::fxInfo (target.type).variants - 1);
                               // Picking the ticked variant again counts as no change.
                               if (variant == target.variant)
                                   return false;
                               target.variant = variant;
                               return true;
                           });
}
} // namespace lauvrin::ui
