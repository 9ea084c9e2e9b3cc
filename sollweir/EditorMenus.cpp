// The window's commands: the preset menu, saving a preset, the help menu and the manual.
#include "common/SystemOpener.h"
#include "common/UserFolders.h"
#include "sollweir/FactoryPresets.h"
#include "sollweir/PluginEditor.h"
#include "sollweir/PluginProcessor.h"

#include <BinaryData.h>

#include <sys/stat.h>

namespace
{
SollweirEditor::DialogStandIn& dialogStandIn()
{
    static SollweirEditor::DialogStandIn standIn;
    return standIn;
}

// Shows a save dialog, or asks the test's stand-in.
void askForFile (std::unique_ptr<juce::FileChooser>& slot, const juce::String& title, const juce::File& proposed,
                 const juce::String& pattern, std::function<void (const juce::File&)> done)
{
    if (dialogStandIn())
    {
        done (dialogStandIn() (title, proposed, pattern));
        return;
    }
    // The chooser must stay alive while its dialog is open, so the caller's slot owns it. A second
    // request replaces and destroys the earlier chooser. A cancelled dialog passes an empty File
    // to done.
    slot = std::make_unique<juce::FileChooser> (title, proposed, pattern);
    slot->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::warnAboutOverwriting,
                       [done = std::move (done)] (const juce::FileChooser& chooser) { done (chooser.getResult()); });
}

bool isRegularFile (const juce::File& file)
{
    // lstat does not follow links, so a symbolic link fails the test even when it points to a
    // regular file.
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

// A copy the viewer may be handed as it is: a regular file holding exactly the manual.
bool holdsExactly (const juce::File& file, const void* data, size_t size)
{
    // The size is compared first, which spares reading a file that cannot match. It is compared
    // again after loading, since the file may have changed in between and memcmp must not run past
    // the loaded bytes.
    if (! isRegularFile (file) || (size_t) file.getSize() != size)
        return false;
    juce::MemoryBlock existing;
    return file.loadFileAsData (existing) && existing.getSize() == size && std::memcmp (existing.getData(), data, size) == 0;
}

const char* const manualResource = "SollweirManual_pdf";
} // namespace

void SollweirEditor::setDialogForTesting (DialogStandIn standIn)
{
    dialogStandIn() = std::move (standIn);
}

juce::PopupMenu SollweirEditor::buildPresetMenu (juce::StringArray& userNames)
{
    auto& presets = processor.presets;
    const auto current = presets.getCurrentName();
    // Decides which section gets the tick: if a user preset shares a factory preset's name, just
    // the user entry is marked.
    const bool userCurrent = presets.isUserPreset (current);
    userNames = presets.getUserNames();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&look);
    menu.addSectionHeader ("Factory");
    const auto& table = slw::factoryPresets();
    // Item ids carry the choice to handlePresetMenuResult: factory presets count from 1, user
    // presets from 1000, and 2000 and 2001 are the commands. Id 0 stays free because the menu
    // reports it when dismissed, and the ranges must not overlap.
    for (int i = 0; i < (int) table.size(); ++i)
        menu.addItem (i + 1, table[(size_t) i].name, true, ! userCurrent && table[(size_t) i].name == current);
    if (! userNames.isEmpty())
    {
        menu.addSectionHeader ("My presets");
        for (int i = 0; i < userNames.size(); ++i)
            menu.addItem (1000 + i, userNames[i], true, userCurrent && userNames[i] == current);
    }
    menu.addSeparator();
    // The bytes are the UTF-8 form of an ellipsis; CharPointer_UTF8 is needed because a plain
    // literal is expected to be ASCII.
    menu.addItem (2000, juce::String (juce::CharPointer_UTF8 ("Save preset\xe2\x80\xa6")));
    menu.addItem (2001, "Show preset folder");
    return menu;
}

juce::PopupMenu SollweirEditor::buildHelpMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Manual");
    return menu;
}

void SollweirEditor::showPresetMenu()
{
    juce::StringArray names;
    auto menu = buildPresetMenu (names);
    // The menu returns at once and the window may close before a choice is made, so the callback
    // holds a SafePointer. It also keeps its own copy of the names, so an id still means the entry
    // shown even if the folder has changed.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withParentComponent (getTopLevelComponent())
                            .withTargetComponent (&presetStrip)
                            .withMinimumWidth (presetStrip.getWidth()),
                        [safe = juce::Component::SafePointer<SollweirEditor> (this), names] (int result)
                        {
                            if (safe != nullptr)
                                safe->handlePresetMenuResult (result, names);
                        });
}

void SollweirEditor::handlePresetMenuResult (int result, const juce::StringArray& userNames)
{
    auto& presets = processor.presets;
    const int factoryCount = (int) slw::factoryPresets().size();
    // Reverses the numbering of buildPresetMenu: 3 loads factory entry 2, and 1002 loads
    // userNames[2]. A result of 0 matches no branch.
    if (result >= 1 && result <= factoryCount)
        presets.loadFactory (result - 1);
    else if (result >= 1000 && result < 1000 + userNames.size())
        presets.loadUser (userNames[result - 1000]);
    else if (result == 2001)
    {
        // Creating the folder first lets the command work before a preset has been saved; if that
        // fails, nothing is opened.
        presets.folder.createDirectory();
        if (presets.folder.isDirectory())
            cskl::openWithSystem (presets.folder);
    }
    else if (result == 2000)
        savePreset();
}

void SollweirEditor::savePreset()
{
    auto& presets = processor.presets;
    presets.folder.createDirectory();
    const auto proposed = presets.folder.getChildFile (juce::File::createLegalFileName (presets.getCurrentName()) + slw::Presets::extension);
    askForFile (fileChooser, "Save preset", proposed, "*.slwpreset",
                [safe = juce::Component::SafePointer<SollweirEditor> (this)] (const juce::File& chosen)
                {
                    if (safe != nullptr)
                        safe->writePresetFor (chosen);
                });
}

void SollweirEditor::writePresetFor (const juce::File& chosen)
{
    if (chosen == juce::File())
        return; // cancelled
    // The name is the chosen file's name before its extension, cleaned as the reader cleans it,
    // so the preset loads again by the name it is given.
    processor.presets.saveTo (chosen.getParentDirectory(), chosen.getFileNameWithoutExtension());
}

void SollweirEditor::showHelpMenu()
{
    auto menu = buildHelpMenu();
    menu.setLookAndFeel (&look);
    menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (getTopLevelComponent()).withTargetComponent (&help),
                        [safe = juce::Component::SafePointer<SollweirEditor> (this)] (int result)
                        {
                            if (safe != nullptr && result == 1)
                                safe->openManual();
                        });
}

void SollweirEditor::openManual()
{
    int size = 0;
    // Yields null for an unknown resource name and sets size through the reference.
    const auto* data = BinaryData::getNamedResource (manualResource, size);
    if (data == nullptr || size <= 0)
        return;

    // The copy lives in a folder only this user can read; one that holds exactly the manual is reused.
    if (const auto folder = cskl::privateTemporaryFolder(); folder != juce::File())
    {
        const auto copy = folder.getChildFile (manualFileName);
        if (! holdsExactly (copy, data, (size_t) size))
            cskl::writeFileAtomically (folder, manualFileName, data, (size_t) size);
        // Returning just on a successful open lets a failed write or a missing viewer fall through
        // to the save dialog.
        if (isRegularFile (copy) && cskl::openWithSystem (copy))
            return;
    }

    // Nothing could open it: let the user save it somewhere and open it from there.
    const auto bytes = std::make_shared<juce::MemoryBlock> (data, (size_t) size);
    // The callback shares ownership of the bytes and does not use the editor, so it needs no
    // SafePointer and can finish after the window has closed.
    askForFile (fileChooser, "Save the Sollwyre manual",
                juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (manualFileName), "*.pdf",
                [bytes] (const juce::File& chosen)
                {
                    // The conditions run from left to right: a cancelled dialog writes nothing,
                    // and a failed write opens nothing.
                    if (chosen != juce::File() && chosen.replaceWithData (bytes->getData(), bytes->getSize()) && chosen.existsAsFile())
                        cskl::openWithSystem (chosen);
                });
}
