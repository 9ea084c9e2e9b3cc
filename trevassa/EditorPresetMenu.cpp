// The editor's preset controls: the menu of factory and user presets with its three actions,
// stepping, randomising, saving and deleting, and which notices reach the host.
#include "trevassa/EditorPresetMenu.h"

#include "common/SystemOpener.h"
#include "trevassa/PluginEditor.h"
#include "trevassa/UserPresets.h"

namespace
{
const char* const proPrefix = "Pro: ";
const char* const randomName = "Random";
const char* const loadFailed = "This preset could not be loaded.";
} // namespace

bool TrevassaEditor::userPresetLoaded() const
{
    const auto name = processor.getPresetName();
    return processor.getCurrentProgram() < 0 && name.isNotEmpty() && name != randomName;
}

void TrevassaEditor::notifyProgramChanged()
{
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
}

void TrevassaEditor::rebuildPresetMenu()
{
    userPresets = processor.getUserPresets();
    presetBox.clear (juce::dontSendNotification);

    presetBox.addSectionHeading ("Easy");
    bool proHeadingAdded = false;
    for (int program = 0; program < processor.getNumPrograms(); ++program)
    {
        auto text = processor.getProgramName (program);
        if (text.startsWith (proPrefix))
        {
            if (! proHeadingAdded)
                presetBox.addSectionHeading ("Pro");
            proHeadingAdded = true;
            text = text.substring (juce::String (proPrefix).length());
        }
        if (text.isNotEmpty())
            presetBox.addItem (text, program + 1);
    }

    presetBox.addSectionHeading ("My Presets");
    if (userPresets.isEmpty())
    {
        presetBox.addItem ("(none yet)", presetMenu::noUserPresetsId);
        presetBox.setItemEnabled (presetMenu::noUserPresetsId, false);
    }
    for (int i = 0; i < userPresets.size(); ++i)
        if (const auto name = userPresets[i].getFileNameWithoutExtension(); name.isNotEmpty())
            presetBox.addItem (name, presetMenu::firstUserPresetId + i);

    presetBox.addSeparator();
    presetBox.addItem (juce::String::fromUTF8 ("Save preset\xe2\x80\xa6"), presetMenu::saveId);
    presetBox.addItem ("Delete preset", presetMenu::deleteId);
    presetBox.addItem ("Show preset folder", presetMenu::showFolderId);

    lastProgram = -2;
    refreshPresetBox();
}

void TrevassaEditor::refreshPresetBox()
{
    lastProgram = processor.getCurrentProgram();
    lastPresetName = processor.getPresetName();
    const bool loaded = userPresetLoaded();

    int id = 0;
    if (lastProgram >= 0)
        id = lastProgram + 1;
    else if (loaded)
        for (int i = 0; i < userPresets.size(); ++i)
            if (userPresets[i].getFileNameWithoutExtension() == lastPresetName)
                id = presetMenu::firstUserPresetId + i;

    presetBox.setTextWhenNothingSelected (lastPresetName.isEmpty() ? juce::String ("(custom)") : lastPresetName);
    presetBox.setSelectedId (id, juce::dontSendNotification);

    presetBox.changeItemText (presetMenu::deleteId, loaded ? "Delete \"" + lastPresetName + "\"" : juce::String ("Delete preset"));
    presetBox.setItemEnabled (presetMenu::deleteId, loaded);
}

void TrevassaEditor::stepPreset (int delta)
{
    userPresets = processor.getUserPresets();
    const int factoryCount = processor.getNumPrograms();
    const int count = factoryCount + userPresets.size();
    if (count == 0)
        return;

    // The list runs through the factory presets, then the user presets in menu order, and wraps.
    const int current = processor.getCurrentProgram();
    int target = delta > 0 ? 0 : count - 1;
    if (current >= 0)
        target = (delta + count + current) % count;
    else if (userPresetLoaded())
    {
        const auto name = processor.getPresetName();
        for (int i = userPresets.size(); --i >= 0;)
            if (userPresets[i].getFileNameWithoutExtension() == name)
            {
                target = (delta + count + factoryCount + i) % count;
                break;
            }
    }

    if (target < factoryCount)
    {
        processor.setCurrentProgram (target);
        notifyProgramChanged();
    }
    else if (! processor.loadUserPreset (userPresets[target - factoryCount]))
        presetDialog.showMessage ("PRESET", loadFailed);

    rebuildPresetMenu();
}

void TrevassaEditor::presetBoxChanged()
{
    const int id = presetBox.getSelectedId();
    if (id <= 0)
        return;

    if (id <= processor.getNumPrograms())
    {
        processor.setCurrentProgram (id - 1);
        notifyProgramChanged();
        rebuildPresetMenu();
        return;
    }

    if (id >= presetMenu::firstUserPresetId && id < presetMenu::firstUserPresetId + userPresets.size())
    {
        // The loader tells the host itself.
        if (! processor.loadUserPreset (userPresets[id - presetMenu::firstUserPresetId]))
            presetDialog.showMessage ("PRESET", loadFailed);
        rebuildPresetMenu();
        return;
    }

    // An action item is never left selected.
    refreshPresetBox();

    if (id == presetMenu::showFolderId)
        showPresetFolder();
    else if (id == presetMenu::deleteId && userPresetLoaded())
    {
        const auto name = processor.getPresetName();
        const auto file = processor.getUserPresetFolder().getChildFile (name + userPresetExtension);
        presetDialog.showConfirm ("DELETE PRESET", "Delete \"" + name + "\"?\nThe current sound stays as it is.", "Delete",
                                  [this, file] { deletePreset (file); });
    }
    else if (id == presetMenu::saveId)
        showSavePresetDialog();
}

void TrevassaEditor::showPresetFolder()
{
    const auto folder = processor.getUserPresetFolder();
    (void) folder.createDirectory();
    cskl::openWithSystem (folder);
}

void TrevassaEditor::deletePreset (const juce::File& file)
{
    // The name may come from a restored project: only a preset file of the folder's current
    // listing is ever deleted.
    if (deleteUserPreset (processor.getUserPresetFolder(), file) && file.getFileNameWithoutExtension() == processor.getPresetName()
        && processor.getCurrentProgram() < 0)
        processor.setPresetName ({});

    rebuildPresetMenu();
}

void TrevassaEditor::showSavePresetDialog()
{
    juce::StringArray names;
    for (const auto& file : userPresets)
        names.add (file.getFileNameWithoutExtension());

    presetDialog.showNameEntry ("SAVE PRESET", "Name for your preset:", names, "Save",
                                userPresetLoaded() ? processor.getPresetName() : juce::String(),
                                [this] (const juce::String& typed) { writeUserPreset (typed); });
}

void TrevassaEditor::writeUserPreset (const juce::String& typedName)
{
    const bool saved = saveUserPreset (processor, typedName);

    // The current program is now none, so the host's program display is brought up to date too.
    if (saved)
        notifyProgramChanged();

    rebuildPresetMenu();

    if (! saved)
        presetDialog.showMessage ("SAVE PRESET",
                                  "The preset could not be saved to\n" + processor.getUserPresetFolder().getFullPathName());
}

void TrevassaEditor::randomButtonClicked()
{
    juce::Random random; // seeded randomly
    processor.randomise (random);
    refreshPresetBox();
}
