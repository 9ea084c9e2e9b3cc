// Presets in the editor: the preset menu and the chevrons, the question before a morph preset
// replaces an edited A/B pair, the save dialogs with the writer of single and morph files, and
// copy and paste of a sound as text.
#include "pellonar/editor/PluginEditor.h"

#include "common/SystemOpener.h"
#include "common/UserFolders.h"
#include "pellonar/processor/ClipboardText.h"
#include "pellonar/processor/FactoryPresets.h"
#include "pellonar/processor/PresetXml.h"

namespace
{
// Ids tell presetMenuResult what was chosen: factory presets are table index plus 1, user presets
// start at 1000 and commands at 2000. The ranges must not meet, which leaves room for 999 factory
// and 1000 user entries.
constexpr int kUserBase = 1000;
constexpr int kSaveItem = 2000;
constexpr int kShowFolderItem = 2001;
constexpr int kSaveMorphItem = 2002;
const char* const kExtension = ".plnpreset";

// One object for the whole process, shared by all editors. While it is empty, savePreset opens the
// real dialog.
PellonarEditor::SaveDialogStandIn& saveDialogStandIn()
{
    static PellonarEditor::SaveDialogStandIn standIn;
    return standIn;
}

// Stands in for the question before a morph preset; an answer of 1 means replace, as in the menu.
std::function<int()>& confirmationStandIn()
{
    static std::function<int()> standIn;
    return standIn;
}

int roundedPlain (const PellonarEditor& editor, const char* id)
{
    return juce::roundToInt (editor.processor.getParameter (id));
}
} // namespace

// Sets the order of the submenus. A factory preset's category must equal one of these or be empty;
// with other text createPresetMenu would list it nowhere.
const juce::StringArray& pln::factoryCategories()
{
    static const juce::StringArray categories { "Guitar", "Bass", "Drums", "Keys", "Vocals", "Bus", "Wild", "Out of Order" };
    return categories;
}

void PellonarEditor::setSaveDialogForTesting (SaveDialogStandIn standIn)
{
    saveDialogStandIn() = std::move (standIn);
}

void PellonarEditor::setConfirmationForTesting (std::function<int()> answer)
{
    confirmationStandIn() = std::move (answer);
}

bool PellonarEditor::factoryIsMorph (int index) const
{
    const auto& table = pln::factoryPresets();
    // An index outside the table, such as the negative one that stands for a user preset, simply
    // counts as not morph.
    return index >= 0 && index < (int) table.size() && table[(size_t) index].isMorph();
}

// ---- The preset menu -----------------------------------------------------------------------------

juce::PopupMenu PellonarEditor::createPresetMenu (const juce::StringArray& userNames) const
{
    const auto& presets = processor.presets;
    const auto current = presets.getCurrentName();
    // A user preset may bear the name of a factory one, so the name alone does not settle which
    // entry gets the tick.
    const bool user = presets.isUserPreset (current);
    const auto& table = pln::factoryPresets();

    juce::PopupMenu menu;
    menu.addSectionHeader ("Factory");
    for (const auto& category : pln::factoryCategories())
    {
        juce::PopupMenu sub;
        bool ticked = false;
        // Two passes over the table put the single sounds first and the morph presets after them.
        // The heading is added at the first morph preset found, so a category without any has no
        // empty section.
        for (const bool morph : { false, true })
        {
            bool headed = false;
            for (int i = 0; i < (int) table.size(); ++i)
            {
                const auto& preset = table[(size_t) i];
                if (category != preset.category || preset.isMorph() != morph)
                    continue;
                if (morph && ! headed)
                {
                    sub.addSectionHeader (juce::String::fromUTF8 ("Morph (A \xe2\x86\x92 B)"));
                    headed = true;
                }
                const bool tick = ! user && current == preset.name;
                // Carried up to the submenu's own entry, so the category of the current preset is
                // ticked as well.
                ticked = ticked || tick;
                sub.addItem (i + 1, preset.name, true, tick);
            }
        }
        menu.addSubMenu (category, sub, true, nullptr, ticked);
    }
    // Presets with no category go straight into the main menu, with the same index plus 1 as id.
    for (int i = 0; i < (int) table.size(); ++i)
        if (juce::String (table[(size_t) i].category).isEmpty())
            menu.addItem (i + 1, table[(size_t) i].name, true, ! user && current == table[(size_t) i].name);

    if (! userNames.isEmpty())
    {
        menu.addSectionHeader ("My presets");
        // The id is a position in this list, so the same list must reach presetMenuResult;
        // showPresetMenu captures it for that reason.
        for (int i = 0; i < userNames.size(); ++i)
            menu.addItem (kUserBase + i, userNames[i], true, user && current == userNames[i]);
    }
    menu.addSeparator();
    menu.addItem (kSaveItem, juce::String::fromUTF8 ("Save preset\xe2\x80\xa6"));
    menu.addItem (kSaveMorphItem, juce::String::fromUTF8 ("Save morph preset (A and B)\xe2\x80\xa6"));
    menu.addItem (kShowFolderItem, "Show preset folder");
    return menu;
}

void PellonarEditor::presetMenuResult (int result, const juce::StringArray& userNames)
{
    auto& presets = processor.presets;
    const int factoryCount = (int) pln::factoryPresets().size();
    if (result >= 1 && result <= factoryCount)
    {
        const int index = result - 1;
        // The loader captures its index by value because it may run only after the user has
        // answered the question.
        choosePreset (factoryIsMorph (index), [this, index] { processor.presets.loadFactory (index); });
    }
    else if (result >= kUserBase && result < kUserBase + userNames.size())
    {
        const auto name = userNames[result - kUserBase];
        choosePreset (presets.isUserMorph (name), [this, name] { processor.presets.loadUser (name); });
    }
    else if (result == kSaveItem || result == kSaveMorphItem)
        savePreset (result == kSaveMorphItem);
    else if (result == kShowFolderItem)
    {
        const auto folder = presets.folder;
        (void) folder.createDirectory();
        // Creating the folder may fail, so it is opened only if it is really there.
        if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
            cskl::openWithSystem (folder);
    }
}

void PellonarEditor::showPresetMenu()
{
    const auto userNames = processor.presets.getUserNames();
    showAt (createPresetMenu (userNames),
            juce::PopupMenu::Options().withTargetComponent (&presetStrip).withMinimumWidth (presetStrip.getWidth()),
            [this, userNames] (int result) { presetMenuResult (result, userNames); });
}

void PellonarEditor::stepPreset (int direction)
{
    juce::String name;
    // The target is looked up before anything loads, because a morph preset may need the question
    // first. A negative index means a user preset, known by `name`.
    const int index = processor.presets.stepTarget (direction, name);
    const bool morph = index < 0 ? processor.presets.isUserMorph (name) : factoryIsMorph (index);
    choosePreset (morph, [this, direction] { processor.presets.step (direction); });
}

// Asks only when something would be lost: the other side holds a sound, it differs from the heard
// one, and the pair is no longer as it was when its key was stored. Stepping through morph presets
// without editing thus raises no question.
bool PellonarEditor::needsPairConfirmation() const
{
    const auto& presets = processor.presets;
    const auto other = presets.getOther();
    return other.isNotEmpty() && pln::soundOnly (other) != pln::soundOnly (presets.toText())
           && presets.pairKey() != presets.loadedKey.get();
}

// Loads at once or after the question. `load` holds copies of what it needs, since the menu calls
// it long after this method has returned.
void PellonarEditor::choosePreset (bool morph, std::function<void()> then)
{
    const auto load = [this, then]
    {
        asOneStep ([&] { then(); });
        refresh();
    };
    if (! morph || ! needsPairConfirmation())
    {
        load();
        return;
    }

    if (confirmationStandIn())
    {
        if (confirmationStandIn()() == 1)
            load();
        return;
    }
    juce::PopupMenu menu;
    menu.addSectionHeader ("A morph preset replaces sound A and sound B");
    menu.addItem (1, "Replace both sounds");
    menu.addItem (2, "Cancel");
    showAt (menu, juce::PopupMenu::Options().withTargetComponent (&presetStrip).withMinimumWidth (presetStrip.getWidth()),
            [load] (int result)
            {
                // A dismissed menu gives 0 and so counts as Cancel.
                if (result == 1)
                    load();
            });
}

// ---- Saving ------------------------------------------------------------------------------------------

void PellonarEditor::savePreset (bool morph)
{
    const auto folder = processor.presets.folder;
    (void) folder.createDirectory();
    // The current name may hold characters that a file name cannot, so it is cleaned before it is
    // proposed.
    const auto proposed = folder.getChildFile (juce::File::createLegalFileName (processor.presets.getCurrentName()) + kExtension);
    const juce::String title = morph ? "Save morph preset (sound A and sound B)" : "Save preset";
    const juce::String pattern = juce::String ("*") + kExtension;

    if (saveDialogStandIn())
    {
        writePreset (saveDialogStandIn() (title, proposed, pattern), morph);
        return;
    }
    // The chooser is kept in a member because it must outlive this call while its dialog is open.
    chooser = std::make_unique<juce::FileChooser> (title, proposed, pattern);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [editor = juce::Component::SafePointer<PellonarEditor> (this), morph] (const juce::FileChooser& c)
                          {
                              // A cancelled dialog yields an empty file, which writePreset turns
                              // down.
                              if (editor != nullptr)
                                  editor->writePreset (c.getResult(), morph);
                          });
}

// Checks the name, builds the XML, writes the file and only then updates the preset's name and
// key. Any false return therefore leaves the editor's idea of the current preset as it was.
bool PellonarEditor::writePreset (const juce::File& chosen, bool morph)
{
    if (chosen == juce::File())
        return false;
    // The file and the name it gives the sound come from one load's sound, whole.
    const cskl::SoundLoader::Turn turn (processor.sounds);

    // The name follows the store's rule, so that the file it lists also loads. A name that the
    // rule changes must not silently replace another file of the cleaned name.
    const auto typed = chosen.getFileNameWithoutExtension();
    const auto name = juce::File::createLegalFileName (typed.trim());
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    const auto folder = chosen.getParentDirectory();
    const auto fileName = name + kExtension;
    // The dialog warned only about the typed name. "Lead:1" is cleaned to "Lead1", and if a file
    // of that name exists the save is refused.
    if (name != typed && folder.getChildFile (fileName).exists())
        return false;

    auto& presets = processor.presets;
    std::unique_ptr<juce::XmlElement> root;
    if (! morph)
        root = pln::soundXml (processor.tree, name);
    else
    {
        const auto current = presets.toText();
        // With no second sound stored, the heard one is written as both A and B.
        auto other = presets.getOther();
        if (other.isEmpty())
            other = current;
        // toText() gives the heard side, which is A only in slot 0, so the two texts change places
        // when B is heard.
        const bool aHeard = presets.getSlot() == 0;
        const auto a = juce::parseXML (aHeard ? current : other);
        const auto b = juce::parseXML (aHeard ? other : current);
        if (a == nullptr || b == nullptr)
            return false;

        root = std::make_unique<juce::XmlElement> ("PellonarPreset");
        root->setAttribute ("name", name);
        root->setAttribute ("version", "1.0");
        root->setAttribute ("morph", "1");
        root->setAttribute ("glideSync", roundedPlain (*this, "morphSync"));
        root->setAttribute ("glideBars", roundedPlain (*this, "morphBars"));
        root->setAttribute ("glideSeconds", (double) value ("morphSeconds")); // written as serialiseDouble does
        root->setAttribute ("auto", value ("morphAuto") > 0.5f ? "1" : "0");
        root->setAttribute ("autoShape", roundedPlain (*this, "morphShape"));
        // Sound A's parameters go directly under the root and B's under their own child. Each is
        // copied, because the parsed trees still own the originals and the new parent takes
        // ownership of what it is given.
        for (auto* param : a->getChildIterator())
            if (param->getTagName().equalsIgnoreCase ("PARAM"))
                root->addChildElement (new juce::XmlElement (*param));
        auto* bChild = root->createNewChildElement ("B");
        for (auto* param : b->getChildIterator())
            if (param->getTagName().equalsIgnoreCase ("PARAM"))
                bChild->addChildElement (new juce::XmlElement (*param));
    }

    if (! folder.createDirectory())
        return false;
    const auto text = pln::presetxml::fileText (*root);
    // `bytes` points into `text`, which must live until the write is done. strlen then gives the
    // length in UTF-8 bytes, not in characters.
    const auto bytes = text.toRawUTF8();
    if (! cskl::writeFileAtomically (folder, fileName, bytes, strlen (bytes)))
        return false;

    presets.setCurrentName (name);
    // The stored key now matches the saved pair, so needsPairConfirmation stays quiet until the
    // pair is edited again.
    if (morph)
        presets.loadedKey.set (presets.pairKey());
    return true;
}

// ---- Clipboard ---------------------------------------------------------------------------------------

void PellonarEditor::copySound()
{
    // Holds off loads while the text is made, so the copy is one whole sound.
    const cskl::SoundLoader::Turn turn (processor.sounds);
    pln::clipboard::copy (processor.presets.toText());
}

void PellonarEditor::pasteSound()
{
    // Runs inside the undo step of the click.
    const cskl::SoundLoader::Turn turn (processor.sounds);
    processor.presets.fromText (pln::clipboard::paste(), "pasted sound");
}
