/*
 * Runs the preset strip: a box whose menu lists sounds, user files and the copy and paste actions,
 * buttons that step through the sounds, and a save button. Item ids tie the parts together:
 * refresh hands them out, choose turns them back into a load or an action, and step walks them in
 * menu order. Ids of user files are indexes into userFiles, so they hold only until the next
 * refresh rescans the folder. Saving goes through replaceable dialog callbacks, whose answers may
 * arrive after the bar is gone.
 */
#include "wendraxa/editor/PresetBar.h"

#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/TipTag.h"
#include "wendraxa/engine/FactoryPresets.h"
#include "wendraxa/engine/PluginProcessor.h"
#include "wendraxa/engine/SoundActions.h"
#include "wendraxa/engine/UserPresets.h"

namespace wnd::ui
{
namespace
{
// Factory sounds use their table index plus one in the same number space, so the table must stay
// below 900 entries or a sound would act as copy.
constexpr int kCopy = 900;
constexpr int kPaste = 901;
constexpr int kFirstFile = 1000;

// Copies a menu level by level, ticking the selected item and each submenu on the way to it. holds
// is only raised, never cleared, so the caller must start it at false.
juce::PopupMenu withTicks(const juce::PopupMenu& source, int selected, bool& holds)
{
    juce::PopupMenu out;
    for (juce::PopupMenu::MenuItemIterator it(source); it.next();)
    {
        auto item = it.getItem();
        if (item.subMenu != nullptr)
        {
            // A fresh flag for each submenu; passing holds itself would also tick the submenus
            // after the one with the selected item.
            bool inner = false;
            item.subMenu = std::make_unique<juce::PopupMenu>(withTicks(*item.subMenu, selected, inner));
            item.isTicked = inner;
            holds = holds || inner;
        }
        else if (item.itemID != 0)
        {
            // Separators have id 0 and never get here, so a selected id of 0, meaning no
            // selection, ticks nothing.
            item.isTicked = item.itemID == selected;
            holds = holds || item.isTicked;
        }
        out.addItem(std::move(item));
    }
    return out;
}

void hideFromKeyboard(juce::Component& component)
{
    component.setWantsKeyboardFocus(false);
    component.setMouseClickGrabsKeyboardFocus(false);
}
} // namespace

PresetComboBox::PresetComboBox() = default;

// The framework's box dismisses a menu it still marks as open.
PresetComboBox::~PresetComboBox() = default;

juce::PopupMenu PresetComboBox::tickedMenu() const
{
    bool holds = false;
    return withTicks(*const_cast<PresetComboBox*>(this)->getRootMenu(), getSelectedId(), holds);
}

// The order matters: beforePopup may replace both the items and the selection, so the ticked copy
// is taken only after it.
void PresetComboBox::showPopup()
{
    if (auto* look = dynamic_cast<theme::MenuLook*>(&getLookAndFeel()))
    {
        theme::lookOf(*this);
        look->refresh();
    }
    if (beforePopup)
        beforePopup();

    auto menu = tickedMenu();
    menu.setLookAndFeel(&getLookAndFeel());
    // Returns at once; the answer comes later through the callback, as 0 when the menu is
    // dismissed.
    menu.showMenuAsync(juce::PopupMenu::Options()
                           .withTargetComponent(this)
                           .withParentComponent(getTopLevelComponent())
                           .withPreferredPopupDirection(juce::PopupMenu::Options::PopupDirection::upwards)
                           .withMinimumWidth(getWidth())
                           .withMaximumNumColumns(1)
                           .withStandardItemHeight(24),
                       [box = juce::Component::SafePointer<PresetComboBox>(this)](int result)
                       {
                           if (box == nullptr)
                               return;
                           // A press marked the menu as open; until the mark is cleared the box
                           // ignores every further press.
                           if (box->isPopupActive())
                               box->hidePopup();
                           box->menuResult(result);
                       });
}

void PresetComboBox::menuResult(int result)
{
    if (result == 0)
        return;
    // The box sends no change for an id that is already selected, so choosing the current sound
    // again calls onChange by hand. Copy and paste take the first path: 900 stays selected until
    // choose ends in a refresh.
    if (result != getSelectedId())
        setSelectedId(result, juce::sendNotificationAsync);
    else if (onChange)
        onChange();
}

PresetBar::PresetBar(WendraxaProcessor& owner)
    : processor(&owner),
      prevButton("<", [this] { step(-1); }),
      nextButton(">", [this] { step(1); }),
      saveButton("save", [this] { save(); })
{
    hideFromKeyboard(*this);
    hideFromKeyboard(combo);
    combo.setLookAndFeel(&menuLook);
    combo.setColour(juce::ComboBox::textColourId, theme::palette(theme::currentLook()).text);
    combo.beforePopup = [this] { refresh(); };
    // The id is read when the call runs, because the change is sent asynchronously and the
    // selection may have moved on.
    combo.onChange = [this] { choose(combo.getSelectedId()); };

    addAndMakeVisible(prevButton);
    addAndMakeVisible(combo);
    addAndMakeVisible(nextButton);
    addAndMakeVisible(saveButton);
    tips::tag(prevButton, "presetPrev");
    tips::tag(nextButton, "presetNext");
    tips::tag(combo, "presetBox");
    tips::tag(saveButton, "presetSave");

    askSaveFile = [this](const juce::File& start, std::function<void(const juce::File&)> done)
    {
        // Held in a member because launchAsync returns while the dialog is still open, and
        // destroying the chooser would end it.
        chooser = std::make_unique<juce::FileChooser>("Save the sound as a preset", start,
                                                      juce::String("*") + presets::kExtension);
        chooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                 | juce::FileBrowserComponent::warnAboutOverwriting,
                             [bar = juce::Component::SafePointer<PresetBar>(this), done](const juce::FileChooser& fc)
                             {
                                 // A cancelled dialog answers too, with an empty File, which save
                                 // filters out.
                                 if (bar != nullptr)
                                     done(fc.getResult());
                             });
    };
    askOverwrite = [this](const juce::File& existing, std::function<void(bool)> done)
    {
        juce::AlertWindow::showOkCancelBox(
            juce::MessageBoxIconType::QuestionIcon, "Save the sound as a preset",
            "\"" + existing.getFileName() + "\" already exists. Replace it?", "Replace", "Cancel", this,
            juce::ModalCallbackFunction::create(
                [bar = juce::Component::SafePointer<PresetBar>(this), done](int result)
                {
                    // Replace answers 1; Cancel answers 0.
                    if (bar != nullptr)
                        done(result == 1);
                }));
    };

    tellNotSaved = [this](const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Save the sound as a preset",
                                               message, "OK", this);
    };

    refresh();
}

PresetBar::~PresetBar()
{
    // JUCE expects no component to refer to a look and feel that is being destroyed, so the box
    // lets go of it before the members go.
    combo.setLookAndFeel(nullptr);
    chooser.reset();
}

// The box ends at 184 and the next button at 218; save takes what is left from 226, so a bar no
// wider than that leaves it no room.
void PresetBar::resized()
{
    prevButton.setBounds(0, 0, 28, 28);
    combo.setBounds(34, 0, 150, 28);
    nextButton.setBounds(190, 0, 28, 28);
    saveButton.setBounds(226, 0, getWidth() - 226, 28);
}

void PresetBar::refresh()
{
    userFiles = presets::userPresets();
    // No notification here or below: a change would run onChange, which calls choose, which calls
    // this method again.
    combo.clear(juce::dontSendNotification);
    auto& root = *combo.getRootMenu();
    const auto& table = presets::factory();

    // Sounds without a character stay at the top level. Ids start at 1 because 0 means no item.
    for (size_t i = 0; i < table.size(); ++i)
        if (juce::String(table[i].character).isEmpty())
            root.addItem(static_cast<int>(i) + 1, table[i].name);
    root.addSeparator();

    // Within a mood the sounds are grouped by instrument and then keep table order. A sound whose
    // character or category is in neither list gets no entry, so step cannot reach it either.
    for (const auto* mood : presets::moods())
    {
        juce::PopupMenu sub;
        for (const auto* instrument : presets::instruments())
            for (size_t i = 0; i < table.size(); ++i)
                if (juce::String(table[i].character) == mood && juce::String(table[i].category) == instrument)
                {
                    juce::PopupMenu::Item item(table[i].name);
                    item.itemID = static_cast<int>(i) + 1;
                    item.shortcutKeyDescription = instrument;
                    sub.addItem(std::move(item));
                }
        const juce::String name(mood);
        root.addSubMenu(name.substring(0, 1).toUpperCase() + name.substring(1), sub);
    }

    if (!userFiles.isEmpty())
    {
        root.addSeparator();
        // A file without a name is skipped but keeps its number: if userFiles[1] has none, the
        // next one is still 1002, so choose can index the list directly.
        for (int i = 0; i < userFiles.size(); ++i)
            if (const auto name = userFiles[i].getFileNameWithoutExtension(); name.isNotEmpty())
                root.addItem(kFirstFile + i, name);
    }
    root.addSeparator();
    root.addItem(kCopy, "Copy the sound");
    root.addItem(kPaste, "Paste the sound");

    const auto current = processor->getPresetName();
    // Looks for the current sound by its text, through the submenus too, and takes the first
    // match.
    for (juce::PopupMenu::MenuItemIterator it(root, true); it.next();)
        if (const auto& item = it.getItem(); item.itemID != 0 && item.text == current)
        {
            combo.setSelectedId(item.itemID, juce::dontSendNotification);
            return;
        }
    // No item has this name, so the box shows it as plain text and no item counts as selected.
    combo.setText(current, juce::dontSendNotification);
}

// For example, 5 loads factory entry 4 and 1002 loads userFiles[2]. An id that fits no entry only
// refreshes.
void PresetBar::choose(int itemId)
{
    if (itemId == kCopy)
        presets::copySound(*processor);
    else if (itemId == kPaste)
        presets::pasteSound(*processor);
    else if (itemId >= kFirstFile)
    {
        // The list may have become shorter since the id was handed out.
        if (const int i = itemId - kFirstFile; i < userFiles.size())
            presets::loadUserPreset(*processor, userFiles[i]);
    }
    else if (itemId > 0 && itemId <= static_cast<int>(presets::factory().size()))
        presets::chooseFactory(*processor, itemId - 1);
    // After copy or paste the box still shows that action as selected; this brings the sound's
    // name back.
    refresh();
}

void PresetBar::step(int direction)
{
    // From the sound's name to the loaded neighbour, one turn: a host's load does not change the
    // name between the reading and the load.
    const cskl::SoundLoader::Turn turn(processor->sounds);
    refresh();
    std::vector<int> ids;
    juce::StringArray texts;
    // The iterator enters submenus, so stepping runs on from one mood into the next.
    for (juce::PopupMenu::MenuItemIterator it(*combo.getRootMenu(), true); it.next();)
        if (const auto& item = it.getItem(); item.itemID != 0 && item.itemID != kCopy && item.itemID != kPaste)
        {
            ids.push_back(item.itemID);
            texts.add(item.text);
        }
    if (ids.empty())
        return;
    const int n = static_cast<int>(ids.size());
    const auto current = processor->getPresetName();
    int b = -1;
    for (int i = 0; i < texts.size(); ++i)
        if (texts[i] == current)
            b = i; // the last match: a user file named like a factory sound steps from its own place
    // Adding n keeps the remainder from going negative: with 10 sounds, back from 0 gives (-1 + 10
    // + 0) % 10 = 9, and forward from 9 gives 20 % 10 = 0. An unknown name leads to the first
    // sound in either direction.
    const int target = b < 0 ? 0 : (direction + n + b) % n;
    choose(ids[static_cast<size_t>(target)]);
}

void PresetBar::save()
{
    // Created before the dialog opens, so that there is a folder to start in even when no preset
    // was saved yet.
    presets::folder().createDirectory();
    auto start = presets::fileFor(processor->getPresetName());
    if (start == juce::File())
        start = presets::folder();
    askSaveFile(start, [bar = juce::Component::SafePointer<PresetBar>(this)](const juce::File& chosen)
                {
                    if (bar != nullptr && chosen != juce::File())
                        bar->saveChosen(chosen);
                });
}

void PresetBar::saveChosen(const juce::File& chosen)
{
    const auto target = presets::fileForChosen(chosen);
    if (target == juce::File())
    {
        refresh();
        tellNotSaved("Nothing was saved: \"" + chosen.getFileName()
                     + "\" leaves no name for a preset file (a name may not be empty or start with a dot).");
        return;
    }
    // The system dialog asked about the name as typed; the extension may have made it another,
    // existing file.
    if (target != chosen && target.exists())
    {
        // The answer does the writing, so this method returns without it. target is captured by
        // value because the local is gone by then.
        askOverwrite(target, [bar = juce::Component::SafePointer<PresetBar>(this), target](bool replace)
                     {
                         if (bar == nullptr)
                             return;
                         if (replace)
                             bar->write(target);
                         else
                             bar->refresh();
                     });
        return;
    }
    write(target);
}

// Refreshes on success and on failure, and before the message, so the menu is already up to date
// when the user reads it.
void PresetBar::write(const juce::File& file)
{
    const bool written = presets::saveUserPresetAs(*processor, file);
    refresh();
    if (!written)
        tellNotSaved("Nothing was saved: \"" + file.getFullPathName() + "\" could not be written.");
}
} // namespace wnd::ui
