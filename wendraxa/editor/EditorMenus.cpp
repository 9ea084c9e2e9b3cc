// The window's settings menu and the MIDI-learn menu of its controls.
#include "common/ShownParameterValue.h"
#include "wendraxa/editor/EditorTexts.h"
#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/PluginEditor.h"
#include "wendraxa/editor/TipsSwitch.h"
#include "wendraxa/engine/PluginProcessor.h"

namespace
{
// Result ids of the settings menu. They start at 1 because JUCE reports 0 for a dismissed menu.
// The looks take 10, 11 and 12, so new items must keep clear of those.
enum SettingsItem
{
    kHoodItem = 1,
    kFreezeItem = 2,
    kForgetItem = 3,
    kManualItem = 4,
    kTipsItem = 5,
    kFirstLookItem = 10,
};

// These ids overlap with SettingsItem, which works because each menu has its own result handler.
enum MidiItem
{
    kLearnItem = 1,
    kForgetControllerItem = 2,
    kLearnNoteItem = 3,
    kForgetNoteItem = 4,
};

bool freezeIsOn(WendraxaProcessor& processor)
{
    return cskl::shownPlainValue(processor.parameters, "freeze") > 0.5f;
}

// The position of a parameter in the processor's list, -1 when it has none.
int positionOf(const WendraxaProcessor& processor, const juce::String& parameterId)
{
    // Parameters without an id fail the cast and are passed over, but they still count towards the
    // position.
    const auto& list = processor.getParameters();
    for (int i = 0; i < list.size(); ++i)
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(list[i]);
            ranged != nullptr && ranged->getParameterID() == parameterId)
            return i;
    return -1;
}

// The lowest controller number mapped to the parameter, -1 for none.
int controllerOf(const WendraxaProcessor& processor, const juce::String& parameterId)
{
    // ccMap stores list positions, not ids, so the id is translated first. Without the early
    // return an unknown id would send the search looking for -1.
    const int position = positionOf(processor, parameterId);
    if (position < 0)
        return -1;
    for (int cc = 0; cc < WendraxaProcessor::kControllers; ++cc)
        if (processor.ccMap[static_cast<size_t>(cc)].load() == position)
            return cc;
    return -1;
}
} // namespace

juce::PopupMenu WendraxaEditor::settingsMenu() const
{
    // Read once, so that no more than one look is ticked even if the value changes meanwhile.
    const int look = processor.look.load();
    juce::PopupMenu looks;
    looks.addItem(kFirstLookItem, "Ink", true, look == 0);
    looks.addItem(kFirstLookItem + 1, "Glass", true, look == 1);
    looks.addItem(kFirstLookItem + 2, "Signal", true, look == 2);

    juce::PopupMenu menu;
    menu.addSubMenu("Look", looks);
    menu.addItem(kHoodItem, hoodIsOpen() ? "Close the hood" : "Open the hood");
    menu.addItem(kTipsItem, "Show tips", true, wnd::tips::enabled());
    menu.addSeparator();
    menu.addItem(kFreezeItem, freezeIsOn(processor) ? "Unfreeze" : "Freeze");
    menu.addItem(kForgetItem, "Forget");
    menu.addSeparator();
    menu.addItem(kManualItem, "Manual");
    return menu;
}

void WendraxaEditor::showMenu(juce::Component* target)
{
    // The menu answers later through the callback, so the freeze state is kept from when the label
    // was made. Choosing "Freeze" then turns it on even if something else has switched it in the
    // meantime, where a plain toggle would turn it off.
    const bool freezeWasOn = freezeIsOn(processor);
    showMenu(settingsMenu(), target, [this, freezeWasOn](int result) { settingsMenuResult(result, freezeWasOn); });
}

void WendraxaEditor::settingsMenuResult(int result, bool freezeWasOn)
{
    switch (result)
    {
    case kHoodItem:
        setHoodOpen(!hoodIsOpen());
        return;
    case kFreezeItem:
        if (auto* freeze = processor.parameters.getParameter("freeze"))
        {
            // The gesture pair marks the change as one edit for the host.
            freeze->beginChangeGesture();
            freeze->setValueNotifyingHost(freezeWasOn ? 0.0f : 1.0f);
            freeze->endChangeGesture();
        }
        return;
    case kForgetItem:
        // Only raises a flag; nothing is cleared here.
        processor.forgetNow.exchange(true);
        return;
    case kManualItem:
        openManual();
        return;
    case kTipsItem:
        wnd::tips::setEnabled(!wnd::tips::enabled());
        return;
    case kFirstLookItem:
    case kFirstLookItem + 1:
    case kFirstLookItem + 2:
        // Subtracting the first id gives the look number: 12 - 10 = 2 is "Signal". It is kept in
        // the processor, where settingsMenu reads it for the tick, and in the editor's own
        // property; both are set before the repaint.
        processor.look.exchange(result - kFirstLookItem);
        getProperties().set(wnd::theme::lookProperty(), processor.look.load());
        repaint();
        return;
    // A dismissed menu ends here and changes nothing.
    default:
        return;
    }
}

juce::PopupMenu WendraxaEditor::midiMenu(const juce::String& paramID, const juce::String& displayName) const
{
    const auto learning = processor.getLearning();
    // If several controllers are mapped to the parameter, the header and the forget item show only
    // the lowest number.
    const int cc = controllerOf(processor, paramID);

    juce::PopupMenu menu;
    auto header = displayName.toUpperCase();
    if (cc >= 0)
        header << wnd::theme::kDot << "CC " << cc;
    menu.addSectionHeader(header);
    menu.addItem(kLearnItem, learning == paramID ? "Stop MIDI learn" : "MIDI learn (move a controller)");
    if (cc >= 0)
        menu.addItem(kForgetControllerItem, "Forget CC " + juce::String(cc));
    // Only "freeze" can also be held by a note. Note learning reports itself as "freezeNote",
    // distinct from the id "freeze", so the two learn items switch their labels independently.
    if (paramID == "freeze")
    {
        menu.addSeparator();
        menu.addItem(kLearnNoteItem,
                     learning == "freezeNote" ? "Stop learning the note" : "Learn a note (hold it to freeze)");
        // A negative value means that no note is assigned. Note 60 reads "C3" because middle C is
        // set to octave 3; a value above 127 has no note name, so the label ends without one.
        if (const int note = processor.freezeNote.load(); note >= 0)
            menu.addItem(kForgetNoteItem,
                         "Forget note " + (note <= 127 ? juce::MidiMessage::getMidiNoteName(note, true, true, 3) : juce::String()));
    }
    return menu;
}

void WendraxaEditor::showMidiMenu(const juce::String& paramID, const juce::String& displayName)
{
    midiMenuRequests.add(paramID + " " + displayName);
    // Kept for the same reason as the freeze state in showMenu: the result must follow the label
    // shown. If learning finishes while the menu is open, "Stop MIDI learn" still cancels instead
    // of arming again.
    const auto learning = processor.getLearning();
    showMenu(midiMenu(paramID, displayName), nullptr,
             [this, paramID, learning](int result) { midiMenuResult(result, paramID, learning); });
}

void WendraxaEditor::midiMenuResult(int result, const juce::String& paramID, const juce::String& learningWhenBuilt)
{
    switch (result)
    {
    case kLearnItem:
        // Arming also ends note learning; choosing it for the parameter being learned stops.
        if (learningWhenBuilt != paramID)
            processor.armControllerLearn(paramID);
        else
            processor.cancelLearn();
        return;
    case kForgetControllerItem:
        // Takes the parameter, not the controller number shown in the label.
        processor.forgetController(paramID);
        return;
    case kLearnNoteItem:
        // The note item follows the same rule, with "freezeNote" as the state that turns it into a
        // stop.
        if (learningWhenBuilt != "freezeNote")
            processor.armNoteLearn();
        else
            processor.cancelNoteLearn();
        return;
    case kForgetNoteItem:
        processor.forgetFreezeNote();
        return;
    default:
        return;
    }
}
