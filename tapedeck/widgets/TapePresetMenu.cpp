/*
 * Fills a preset box from the processor's factory programs and the user's preset files, and turns
 * each choice in it into a load or an action. A choice arrives at boxChanged, which decodes the
 * item ID; step reaches the same loads without the box. Loading, saving and deleting all go on to
 * rebuild, which lists the folder again and finishes with refresh. The processor holds the current
 * program and name; the copies kept here only tell isStale what the box last showed. User item IDs
 * are indexes into userPresets, so list and menu have to be renewed together.
 */
#include "tapedeck/widgets/TapePresetMenu.h"

#include "common/SystemOpener.h"
#include "tapedeck/processor/TapeDoublerProcessor.h"
#include "tapedeck/processor/UserPresets.h"

namespace
{
// Puts a program under the Pro heading and is cut from its menu text, so "Pro: Wide" is listed as
// "Wide".
const char* const proPrefix = "Pro: ";
const char* const randomName = "Random";
} // namespace

TapePresetMenu::TapePresetMenu (TapeDoublerProcessor& p, PresetComboBox& b, PresetDialog& d)
    : processor (p), box (b), dialog (d)
{
}

bool TapePresetMenu::userPresetLoaded() const
{
    const auto name = processor.getPresetName();
    return processor.getCurrentProgram() < 0 && name.isNotEmpty() && name != randomName;
}

void TapePresetMenu::notifyProgramChanged()
{
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
}

void TapePresetMenu::rebuild()
{
    using namespace tapePresetMenu;

    userPresets = processor.getUserPresets();
    box.clear (juce::dontSendNotification);

    box.addSectionHeading ("Easy");
    bool proHeadingAdded = false;
    for (int program = 0; program < processor.getNumPrograms(); ++program)
    {
        auto text = processor.getProgramName (program);
        if (text.startsWith (proPrefix))
        {
            // The heading goes in once, at the first prefixed program. Items keep the processor's
            // order, so an unprefixed program after it would be listed under Pro too.
            if (! proHeadingAdded)
                box.addSectionHeading ("Pro");
            proHeadingAdded = true;
            text = text.substring (juce::String (proPrefix).length());
        }
        // An empty name gets no item, but later IDs do not shift: program 4 has ID 5 whether or
        // not program 3 is listed.
        if (text.isNotEmpty())
            box.addItem (text, program + 1);
    }

    box.addSectionHeading ("My Presets");
    if (userPresets.isEmpty())
    {
        box.addItem ("(none yet)", noUserPresetsId);
        box.setItemEnabled (noUserPresetsId, false);
    }
    for (int i = 0; i < userPresets.size(); ++i)
        if (const auto name = userPresets[i].getFileNameWithoutExtension(); name.isNotEmpty())
            box.addItem (name, firstUserPresetId + i);

    box.addSeparator();
    box.addItem (juce::String::fromUTF8 ("Save preset\xe2\x80\xa6"), saveId);
    box.addItem ("Delete preset", deleteId);
    box.addItem ("Show preset folder", showFolderId);

    shownProgram = -2;
    refresh();
}

void TapePresetMenu::refresh()
{
    using namespace tapePresetMenu;

    shownProgram = processor.getCurrentProgram();
    shownPresetName = processor.getPresetName();
    const bool loaded = userPresetLoaded();

    // ID 0 selects nothing, and the box falls back to the text set below. That is how a random
    // sound, or a user preset whose file is not listed, still shows its name.
    int id = 0;
    if (shownProgram >= 0)
        id = shownProgram + 1;
    else if (loaded)
        for (int i = 0; i < userPresets.size(); ++i)
            if (userPresets[i].getFileNameWithoutExtension() == shownPresetName)
                id = firstUserPresetId + i;

    box.setTextWhenNothingSelected (shownPresetName.isEmpty() ? juce::String ("(custom)") : shownPresetName);
    // Silent, because a notification would reach boxChanged and load the preset again.
    box.setSelectedId (id, juce::dontSendNotification);

    box.changeItemText (deleteId, loaded ? "Delete \"" + shownPresetName + "\"" : juce::String ("Delete preset"));
    box.setItemEnabled (deleteId, loaded);
}

bool TapePresetMenu::isStale() const
{
    // Both are compared, since user presets and custom sounds alike have a negative program and
    // only the name tells them apart.
    return processor.getCurrentProgram() != shownProgram || processor.getPresetName() != shownPresetName;
}

void TapePresetMenu::watchFolder()
{
    if (box.isPopupActive())
        return;

    const auto listed = processor.getUserPresets();
    bool changed = listed.size() != userPresets.size();
    // Does not run when the sizes differ, which keeps the index inside userPresets. Order counts
    // as well, because the menu's IDs are positions in the listing.
    for (int i = 0; ! changed && i < listed.size(); ++i)
        changed = ! listed[i].getFullPathName().equalsIgnoreCase (userPresets[i].getFullPathName());
    if (changed)
        rebuild();
}

void TapePresetMenu::loadUserPreset (const juce::File& file)
{
    // The loader tells the host itself.
    if (! processor.loadUserPreset (file))
        dialog.showMessage ("PRESET", "This preset could not be loaded.");
}

void TapePresetMenu::step (int delta)
{
    // Listed afresh, so that the target index refers to the files as they are now.
    userPresets = processor.getUserPresets();
    const int factoryCount = processor.getNumPrograms();
    const int count = factoryCount + userPresets.size();
    if (count == 0)
        return;

    {
        // The neighbour of the sound that is there when it loads, not of one a host replaces meanwhile.
        const cskl::SoundLoader::Turn turn (processor.loads());

        // The list runs through the factory presets, then the user presets in menu order, and wraps.
        const int current = processor.getCurrentProgram();
        // A sound outside the list, such as a custom or random one, enters it at the near end:
        // next gives the first entry, previous the last.
        int target = delta > 0 ? 0 : count - 1;
        if (current >= 0)
            target = (delta + count + current) % count;
        else if (userPresetLoaded())
        {
            const auto name = processor.getPresetName();
            // Searched from the end, so that among equal names the last one counts, as it does in
            // refresh.
            for (int i = userPresets.size(); --i >= 0;)
                if (userPresets[i].getFileNameWithoutExtension() == name)
                {
                    // With 10 factory and 3 user presets, previous from user preset 0 gives (-1 +
                    // 13 + 10 + 0) % 13 = 9, the last factory preset. Adding count keeps the left
                    // side of % from going negative.
                    target = (delta + count + factoryCount + i) % count;
                    break;
                }
        }

        if (target < factoryCount)
        {
            processor.setCurrentProgram (target);
            notifyProgramChanged();
        }
        else
            loadUserPreset (userPresets[target - factoryCount]);
    }

    // Needed after a failed load too: userPresets was renewed above, and the menu's IDs have to
    // match it again.
    rebuild();
}

void TapePresetMenu::boxChanged()
{
    using namespace tapePresetMenu;

    // Kept in a local, because refresh changes the box's selection before the action is looked up.
    const int id = box.getSelectedId();
    if (id <= 0)
        return;

    if (id <= processor.getNumPrograms())
    {
        processor.setCurrentProgram (id - 1);
        notifyProgramChanged();
        rebuild();
        return;
    }

    if (id >= firstUserPresetId && id < firstUserPresetId + userPresets.size())
    {
        loadUserPreset (userPresets[id - firstUserPresetId]);
        rebuild();
        return;
    }

    // An action item is never left selected.
    refresh();

    if (id == showFolderId)
        showFolder();
    else if (id == deleteId && userPresetLoaded())
    {
        // Name and file are fixed here, so a preset loaded while the question is open does not
        // change which file the button deletes.
        const auto name = processor.getPresetName();
        const auto file = processor.getUserPresetFolder().getChildFile (name + processor.product.presetExtension);
        dialog.showConfirm ("DELETE PRESET", "Delete \"" + name + "\"?\nThe current sound stays as it is.", "Delete",
                            [this, file] { deletePreset (file); });
    }
    else if (id == saveId)
        showSaveDialog();
}

void TapePresetMenu::showFolder()
{
    const auto folder = processor.getUserPresetFolder();
    (void) folder.createDirectory();
    cskl::openWithSystem (folder);
}

void TapePresetMenu::deletePreset (const juce::File& file)
{
    // The name may come from a restored project: only a preset file of the folder's current
    // listing is ever deleted. The name emptied is the deleted preset's, not a host's loaded
    // meanwhile.
    const cskl::SoundLoader::Turn turn (processor.loads());
    // The name is emptied only if the deletion succeeded and that preset is still the current
    // sound; refresh then shows "(custom)" and disables the delete item.
    if (deleteUserPreset (processor.product, processor.getUserPresetFolder(), file)
        && file.getFileNameWithoutExtension() == processor.getPresetName() && processor.getCurrentProgram() < 0)
        processor.setPresetName ({});

    rebuild();
}

void TapePresetMenu::showSaveDialog()
{
    juce::StringArray names;
    for (const auto& file : userPresets)
        names.add (file.getFileNameWithoutExtension());

    dialog.showNameEntry ("SAVE PRESET", "Name for your preset:", names, "Save",
                          userPresetLoaded() ? processor.getPresetName() : juce::String(),
                          [this] (const juce::String& typed) { writePreset (typed); });
}

void TapePresetMenu::writePreset (const juce::String& typedName)
{
    const bool saved = saveUserPreset (processor, typedName);
    if (saved && onSaved)
        onSaved();

    // Runs whether or not saving worked, so the box is up to date before a failure message
    // appears.
    rebuild();

    if (! saved)
        dialog.showMessage ("SAVE PRESET", "The preset could not be saved to\n" + processor.getUserPresetFolder().getFullPathName());
}
