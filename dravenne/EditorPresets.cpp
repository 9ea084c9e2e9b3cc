// The preset bar's menu, the save dialog and deleting the current user preset.
#include "common/SystemOpener.h"
#include "dravenne/FactoryPresets.h"
#include "dravenne/PluginEditor.h"

namespace
{
// Preset entries use their list index plus 1 as menu id, so the list must stay below 10000 entries
// to keep clear of these commands.
constexpr int saveId = 10000;
constexpr int deleteId = 10001;
constexpr int showFolderId = 10002;
} // namespace

// A negative index alone is not enough: with an empty name there is no user preset to tick, delete
// or offer for overwriting.
bool DravenneEditor::userPresetCurrent() const
{
    return processor.getCurrentPresetIndex() < 0 && processor.getPresetName().isNotEmpty();
}

// Each preset's id is its index in the list plus 1, whichever section it lands in, because JUCE
// reports 0 for a dismissed menu. handlePresetResult must therefore get the very same list.
juce::PopupMenu DravenneEditor::createPresetMenu (const juce::Array<DravenneProcessor::PresetEntry>& list) const
{
    const auto current = processor.getPresetName();
    const bool userCurrent = userPresetCurrent();

    juce::PopupMenu menu;
    menu.addSectionHeader ("FACTORY");
    // Ticks go by name, so userCurrent is tested as well: otherwise a user preset named like a
    // factory one would tick both.
    for (int i = 0; i < list.size(); ++i)
        if (list[i].factoryIndex >= 0 && list[i].category.isEmpty())
            menu.addItem (i + 1, list[i].name, true, ! userCurrent && list[i].name == current);

    for (const auto* category : dvnpresets::categories())
    {
        juce::PopupMenu sub;
        bool anyTicked = false;
        for (int i = 0; i < list.size(); ++i)
            if (list[i].factoryIndex >= 0 && list[i].category == category)
            {
                const bool ticked = ! userCurrent && list[i].name == current;
                anyTicked = anyTicked || ticked;
                sub.addItem (i + 1, list[i].name, true, ticked);
            }
        // The submenu entry carries the tick too, so the current preset's category shows without
        // opening it.
        menu.addSubMenu (category, sub, true, nullptr, anyTicked);
    }

    menu.addSeparator();
    menu.addSectionHeader ("MY PRESETS");
    bool anyUser = false;
    for (int i = 0; i < list.size(); ++i)
        if (list[i].factoryIndex < 0)
        {
            anyUser = true;
            menu.addItem (i + 1, list[i].name, true, userCurrent && list[i].name == current);
        }
    // The placeholder is disabled and cannot be chosen; it has an id of -1 because JUCE keeps 0
    // for "nothing chosen".
    if (! anyUser)
        menu.addItem (-1, "(none yet)", false, false);

    menu.addSeparator();
    menu.addItem (saveId, juce::String::fromUTF8 ("Save preset\xe2\x80\xa6"), true, false);
    if (userCurrent)
        menu.addItem (deleteId, "Delete \"" + current + "\"", true, false);
    else
        menu.addItem (deleteId, "Delete preset", false, false);
    menu.addItem (showFolderId, "Show preset folder", true, false);
    return menu;
}

void DravenneEditor::showPresetMenu()
{
    const auto list = processor.getPresetList();
    // The menu answers later, when the editor may be gone, so the callback holds a SafePointer. It
    // also holds its own copy of the list, so an id still means the entry that was shown even if
    // the presets have changed since.
    juce::Component::SafePointer<DravenneEditor> safe (this);
    createPresetMenu (list).showMenuAsync (juce::PopupMenu::Options()
                                               .withParentComponent (&surface)
                                               .withTargetComponent (&presetNameButton)
                                               .withMinimumWidth (presetNameButton.getWidth()),
                                           [safe, list] (int result)
                                           {
                                               if (safe != nullptr)
                                                   safe->handlePresetResult (list, result);
                                           });
}

void DravenneEditor::handlePresetResult (const juce::Array<DravenneProcessor::PresetEntry>& list, int result)
{
    if (result == 0)
        return;

    if (result == showFolderId)
    {
        const auto folder = DravenneProcessor::getUserPresetFolder();
        // The folder may not exist before the first save. The check afterwards covers both a
        // folder that was already there and one that could not be created.
        folder.createDirectory();
        if (folder.isDirectory())
            cskl::openWithSystem (folder);
    }
    else if (result == saveId)
    {
        showSavePresetDialog();
    }
    else if (result == deleteId)
    {
        confirmDeletePreset();
    }
    else if (result >= 1 && result <= list.size())
    {
        // Undoes the offset from the menu: result 3 loads list[2].
        if (! processor.loadEntry (list[result - 1]))
            dialog.showMessage ("LOAD PRESET", "This preset file could not be read.");
    }
    // The save and delete dialogs are still open at this point; their callbacks refresh the name
    // again once they are answered.
    refreshPresetName();
}

void DravenneEditor::confirmDeletePreset()
{
    const auto name = processor.getPresetName();
    const auto folder = DravenneProcessor::getUserPresetFolder();
    // The file is settled before the question is asked, so the answer applies to the preset named
    // in the dialog even if another is loaded meanwhile. Without a current user preset it stays an
    // empty File, which the callback turns into the failure message.
    const auto file = userPresetCurrent() ? folder.getChildFile (name + DravenneProcessor::presetExtension) : juce::File();

    juce::Component::SafePointer<DravenneEditor> safe (this);
    dialog.showConfirm ("DELETE PRESET", "Delete \"" + name + "\"?\nThe current sound stays as it is.", "Delete",
                        [safe, file, folder]
                        {
                            if (safe == nullptr)
                                return;
                            // The child check keeps a name that resolves to a place outside the
                            // preset folder from deleting anything there. The processor is told
                            // only after the file is really deleted.
                            if (file != juce::File() && file.isAChildOf (folder) && file.deleteFile())
                                safe->processor.forgetDeletedPreset (file.getFileNameWithoutExtension());
                            else
                                safe->dialog.showMessage ("DELETE PRESET", "The preset could not be deleted.");
                            safe->refreshPresetName();
                        });
}

void DravenneEditor::showSavePresetDialog()
{
    juce::StringArray names;
    // The dialog gets the names of user presets only; factory names are not passed on.
    for (const auto& entry : processor.getPresetList())
        if (entry.factoryIndex < 0)
            names.add (entry.name);
    // A user preset offers its own name again, while a factory preset starts with an empty field.
    const auto initial = userPresetCurrent() ? processor.getPresetName() : juce::String();

    juce::Component::SafePointer<DravenneEditor> safe (this);
    dialog.showNameEntry ("SAVE PRESET", "Saved in your presets folder.", names, initial,
                          [safe] (const juce::String& name)
                          {
                              if (safe == nullptr)
                                  return;
                              if (! safe->processor.saveUserPreset (name))
                                  safe->dialog.showMessage ("SAVE PRESET", "The preset could not be saved.");
                              safe->refreshPresetName();
                          });
}
