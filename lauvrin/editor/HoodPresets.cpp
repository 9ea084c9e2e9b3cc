// The hood's preset and clipboard buttons: the preset menu (factory, user presets, save, open,
// the folder), stepping through all presets in one list, and copying and pasting the rack as text.
// Results reach the user only as captions flashed on the button concerned.
#include "lauvrin/editor/HoodPanel.h"

#include "common/ClipboardText.h"
#include "common/SafeXml.h"
#include "common/SystemOpener.h"
#include "common/UserFolders.h"
#include "lauvrin/engine/FactoryRacks.h"
#include "lauvrin/engine/Presets.h"
#include "lauvrin/processor/PluginProcessor.h"

namespace lauvrin::ui
{
namespace
{
// The menu loop, the id range and the step positions index the factory table with 0 to 10, so the
// table needs at least this many entries.
constexpr int kFactoryCount = 11;
constexpr int kMaxListedUserPresets = 500;
constexpr int kNothingSaved = 99, kSaveAs = 1, kOpen = 2, kShowFolder = 3;
// Factory items take ids 100 to 110 and user presets 1000 to 1499, so neither range meets the
// other or the fixed ids. No item may use 0, which JUCE returns for a dismissed menu.
constexpr int kFirstFactory = 100, kFirstUser = 1000;

const juce::String kExtension = ".lauvrin";
const juce::String kPattern = "*.lauvrin";

// The function-local static is built on first use, so it doesn't depend on the order in which
// globals are initialised.
HoodPanel::DialogStandIn& dialogStandIn()
{
    static HoodPanel::DialogStandIn standIn;
    return standIn;
}
} // namespace

void HoodPanel::setDialogForTesting (DialogStandIn standIn)
{
    dialogStandIn() = std::move (standIn);
}

// The commands here call this after a factory preset or a pasted rack has been applied.
void HoodPanel::notifyProgramChanged()
{
    ui.processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
}

void HoodPanel::askForFile (const juce::String& title, const juce::File& proposed, bool saving,
                            std::function<void (HoodPanel&, const juce::File&)> done)
{
    if (dialogStandIn())
    {
        done (*this, dialogStandIn() (title, proposed, kPattern));
        return;
    }
    // The member keeps the chooser alive after this function returns, as launchAsync needs; a
    // second request replaces the first.
    presetChooser = std::make_unique<juce::FileChooser> (title, proposed, kPattern);
    const int chooserFlags = saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                   | juce::FileBrowserComponent::warnAboutOverwriting
                             : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    // The panel can be deleted while the dialog is open, hence the SafePointer. A cancelled dialog
    // yields an empty File and still reaches `done`, so the handlers test for it first.
    presetChooser->launchAsync (chooserFlags, [safe = juce::Component::SafePointer<HoodPanel> (this),
                                        done = std::move (done)] (const juce::FileChooser& chooser)
    {
        if (safe != nullptr)
            done (*safe, chooser.getResult());
    });
}

// ---- The preset menu ----------------------------------------------------------------------------

juce::PopupMenu HoodPanel::presetMenu (juce::LookAndFeel& lookAndFeel, const juce::Array<juce::File>& userList)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addSectionHeader ("Factory");
    for (int i = 0; i < kFactoryCount; ++i)
        menu.addItem (kFirstFactory + i, lauvrin::presets::factory[static_cast<std::size_t> (i)].name, true, false);
    menu.addSectionHeader ("Yours");
    if (userList.isEmpty())
        menu.addItem (kNothingSaved, "nothing saved yet", false, false);
    // The cap keeps user ids below 1500. It limits the menu alone: stepPreset walks the whole
    // list.
    for (int k = 0; k < std::min (userList.size(), kMaxListedUserPresets); ++k)
        menu.addItem (kFirstUser + k, userList[k].getFileNameWithoutExtension(), true, false);
    menu.addSeparator();
    menu.addItem (kSaveAs, juce::String::fromUTF8 ("Save as\xe2\x80\xa6"), true, false);
    menu.addItem (kOpen, juce::String::fromUTF8 ("Open file\xe2\x80\xa6"), true, false);
    menu.addItem (kShowFolder, "Show the preset folder", true, false);
    return menu;
}

void HoodPanel::showPresetMenu()
{
    const auto userList = lauvrin::presets::userPresets();
    // The callback captures the list by value, so a chosen id still points at the file that was
    // shown even if the folder changes while the menu is open.
    presetMenu (getLookAndFeel(), userList)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetButton).withParentComponent (getTopLevelComponent()),
                        [safe = juce::Component::SafePointer<HoodPanel> (this), userList] (int id)
                        {
                            if (safe != nullptr)
                                safe->presetMenuResult (id, userList);
                        });
}

void HoodPanel::presetMenuResult (int id, const juce::Array<juce::File>& userList)
{
    if (id <= 0)
        return;
    auto& p = ui.processor;
    const auto folder = lauvrin::presets::userFolder();
    // The id minus its base is the index: 103 gives factory entry 3, and 1004 gives userList[4].
    // The bounds checks keep both lookups inside their tables.
    if (id >= kFirstFactory && id < kFirstFactory + kFactoryCount)
    {
        if (p.applyFactoryPreset (id - kFirstFactory))
            notifyProgramChanged();
    }
    else if (id >= kFirstUser && id - kFirstUser < userList.size())
    {
        if (! p.loadPresetFile (userList[id - kFirstUser]))
            flashPreset ("could not load");
    }
    else if (id == kShowFolder)
    {
        // The folder may not exist before the first save, so it is created before it is opened.
        folder.createDirectory();
        cskl::openWithSystem (folder);
    }
    else if (id == kOpen)
    {
        askForFile ("Open a Lauvrin preset", folder, false,
                    [] (HoodPanel& panel, const juce::File& chosen) { panel.openPresetFile (chosen); });
    }
    else if (id == kSaveAs)
    {
        folder.createDirectory();
        askForFile ("Save the sound as a preset", folder.getChildFile (suggestedName() + kExtension), true,
                    [] (HoodPanel& panel, const juce::File& chosen) { panel.savePresetFile (chosen); });
    }
    // For the two dialog commands this can run while the dialog is still open; openPresetFile and
    // savePresetFile refresh again once a file is chosen.
    refresh();
}

juce::String HoodPanel::suggestedName() const
{
    // A modified sound gives up its old name, which makes the proposal "My Sound". The same
    // happens when no legal character of the name is left.
    const auto name = ui.processor.modified.load() ? juce::String() : ui.processor.presetNameCopy();
    const auto legal = juce::File::createLegalFileName (name);
    return legal.isEmpty() ? juce::String ("My Sound") : legal;
}

void HoodPanel::openPresetFile (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;
    // The flash comes before the refresh, which leaves a flashed caption standing until its
    // restore.
    if (! ui.processor.loadPresetFile (chosen))
        flashPreset ("no Lauvrin preset");
    refresh();
}

void HoodPanel::savePresetFile (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;
    const auto file = chosen.hasFileExtension (kExtension) ? chosen : chosen.withFileExtension (kExtension);
    // The file holds the rack that takes its name: no load between the two.
    const cskl::SoundLoader::Turn turn (ui.processor.sounds);
    // An invalid tree skips the write and leaves `saved` false, so it ends in the same message as
    // a failed write.
    auto tree = lauvrin::presets::wrap ("LauvrinPreset", ui.processor.rackCopy());
    bool saved = false;
    if (tree.isValid())
    {
        // The stored name follows the chosen file, not the name the processor held before.
        tree.setProperty ("name", file.getFileNameWithoutExtension(), nullptr);
        if (const auto xml = tree.createXml())
        {
            const auto text = xml->toString();
            const auto folder = file.getParentDirectory();
            folder.createDirectory();
            // The byte count excludes the terminating zero, so the file ends with the XML text.
            // `text` must stay alive during the call because the raw pointer refers to its memory.
            saved = cskl::writeFileAtomically (folder, file.getFileName(), text.toRawUTF8(), text.getNumBytesAsUTF8());
        }
    }
    // The processor learns of the file after a successful write, so a failed save leaves its
    // preset name and file as they were.
    if (saved)
        ui.processor.presetSaved (file);
    else
        flashPreset ("could not save");
    refresh();
}

// ---- Stepping -----------------------------------------------------------------------------------

void HoodPanel::stepPreset (int direction)
{
    auto& p = ui.processor;
    const auto userList = lauvrin::presets::userPresets();
    // The step starts from the sound it replaces: no load between reading it and stepping.
    const cskl::SoundLoader::Turn turn (p.sounds);
    // The factory entries keep this above zero, so the modulo below never divides by zero even
    // with no user presets.
    const int total = kFactoryCount + userList.size();

    // Positions count the factory presets first, then the user files: the third user file is 11 +
    // 2 = 13. The sources are tried in order: factory index, current file, then the name of an
    // unmodified sound. A current file that isn't in the list falls through to the name.
    int position = -1;
    if (const int factory = p.factoryIndex.load(); factory >= 0)
        position = factory;
    else if (const auto file = p.currentPresetFile(); file != juce::File() && userList.contains (file))
        position = kFactoryCount + userList.indexOf (file);
    else if (const auto name = p.presetNameCopy(); ! p.modified.load() && name.isNotEmpty())
    {
        // Both loops stop at the first match, so a factory preset wins over a user file of the
        // same name.
        for (int i = 0; i < kFactoryCount && position < 0; ++i)
            if (name == lauvrin::presets::factory[static_cast<std::size_t> (i)].name)
                position = i;
        for (int k = 0; k < userList.size() && position < 0; ++k)
            if (name == userList[k].getFileNameWithoutExtension())
                position = kFactoryCount + k;
    }

    const int step = direction < 0 ? -1 : 1;
    // Adding `total` keeps the left side of % from going negative. With 15 presets, a step back
    // from 0 gives (0 + 15 - 1) % 15 = 14, and a step forward from 14 gives 0. From an unknown
    // position, forward starts at the first preset and back at the last.
    int candidate = position >= 0 ? (position + total + step) % total : (step > 0 ? 0 : total - 1);
    // A user file that fails to load is passed over in the same direction. The count of tries ends
    // the walk after one full round.
    for (int tries = 0; tries < total; ++tries, candidate = (candidate + total + step) % total)
    {
        if (candidate < kFactoryCount)
        {
            p.applyFactoryPreset (candidate);
            notifyProgramChanged();
            break;
        }
        if (p.loadPresetFile (userList[candidate - kFactoryCount]))
            break;
    }
    refresh();
}

// ---- Clipboard ----------------------------------------------------------------------------------

void HoodPanel::copyRack()
{
    // The type name "LauvrinPatch" must match the one pasteRack unwraps; preset files use another,
    // so the two kinds of text stay distinct.
    const auto tree = lauvrin::presets::wrap ("LauvrinPatch", ui.processor.rackCopy());
    if (const auto xml = tree.createXml())
        cskl::clipboard::copy (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    flashMessage (copyButton, "copied", "copy");
}

// The text is read into a local rack first, and the processor is touched after both the XML parse
// and the unwrap succeed. Any other clipboard content leaves the current sound alone and flashes
// on the button.
void HoodPanel::pasteRack()
{
    lauvrin::Rack pasted;
    bool read = false;
    if (const auto xml = cskl::parseXmlSafely (cskl::clipboard::paste().trim()))
        read = lauvrin::presets::unwrap (juce::ValueTree::fromXml (*xml), "LauvrinPatch", pasted);
    if (read)
    {
        ui.processor.loadRack (pasted, {});
        notifyProgramChanged();
        refresh();
    }
    else
    {
        flashMessage (pasteButton, "no patch", "paste");
    }
}
} // namespace lauvrin::ui
