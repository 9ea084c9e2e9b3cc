// The preset bar's menu, saving with the overwrite question, deleting and the folder action.
#include "common/SystemOpener.h"
#include "dravenne/PluginEditor.h"
#include "support/StandInOpener.h"
#include "support/TempHome.h"
#include "support/DesktopWindow.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace
{
// A copy of the fields the checks read, so an entry remains usable after the menu it came from is
// gone.
struct Item
{
    juce::String path;
    int id;
    bool enabled, ticked, header;
};

// The menu flattened: submenu items carry "Category/" in their path.
std::vector<Item> itemsOf (const juce::PopupMenu& menu, const juce::String& prefix = {})
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        // The parent goes in before its children, giving "Vocals" and then "Vocals/Vocal Shine".
        // The iterator stays on one level, so the recursion below is what reaches submenus and
        // builds the prefix.
        items.push_back ({ prefix + item.text, item.itemID, item.isEnabled, item.isTicked, item.isSectionHeader });
        if (item.subMenu != nullptr)
            for (const auto& child : itemsOf (*item.subMenu, prefix + item.text + "/"))
                items.push_back (child);
    }
    return items;
}

// The pointer refers into the given vector, which must outlive it. The first match wins, which
// matters once a user preset shares a factory preset's name.
const Item* find (const std::vector<Item>& items, const juce::String& path)
{
    for (const auto& item : items)
        if (item.path == path)
            return &item;
    return nullptr;
}

struct PresetRig : cskl::test::TempHomeTest
{
    DravenneProcessor processor;
    std::unique_ptr<DravenneEditor> editor = std::make_unique<DravenneEditor> (processor);

    // Built anew on each call, so ticks, names and enabled entries reflect the processor at that
    // moment; an earlier result does not follow later changes.
    std::vector<Item> menu() { return itemsOf (editor->createPresetMenu (processor.getPresetList())); }
    void choose (const juce::String& path)
    {
        const auto items = menu();
        const auto* item = find (items, path);
        ASSERT_NE (item, nullptr) << path;
        // Hands the entry's id to the editor's result handler without showing a menu. The list is
        // fetched again, which fits the ids because nothing changes between the two calls.
        editor->handlePresetResult (processor.getPresetList(), item->id);
    }
    // Goes through the dialog as a user would. When the name belongs to an existing user preset,
    // ok leads to the overwrite question, which the caller still has to answer.
    void save (const juce::String& typed)
    {
        editor->showSavePresetDialog();
        editor->dialog.nameEditor.setText (typed, false);
        editor->dialog.ok();
    }
};
using DravennePresetMenu = PresetRig;
} // namespace

TEST_F (DravennePresetMenu, FactoryPresetsByCategoryAndAnEmptyUserSection)
{
    processor.setCurrentProgram (2); // Vocal Shine
    editor->refreshPresetName();
    const auto items = menu();

    const juce::StringArray expectedOrder { "FACTORY", "Clean", "Vocals", "Guitar", "Bass", "Drums", "Keys", "MY PRESETS",
                                            "(none yet)", juce::String::fromUTF8 ("Save preset\xe2\x80\xa6"),
                                            "Delete preset", "Show preset folder" };
    juce::StringArray topLevel;
    for (const auto& item : items)
        if (! item.path.contains ("/"))
            topLevel.add (item.path);
    EXPECT_EQ (topLevel, expectedOrder);

    EXPECT_TRUE (find (items, "Vocals")->ticked);
    EXPECT_TRUE (find (items, "Vocals/Vocal Shine")->ticked);
    // A factory preset's id is its program number plus one: program 2 has id 3, and "Clean",
    // program 0, has id 1.
    EXPECT_EQ (find (items, "Vocals/Vocal Shine")->id, 3);
    EXPECT_FALSE (find (items, "Guitar")->ticked);
    EXPECT_FALSE (find (items, "(none yet)")->enabled);
    EXPECT_EQ (find (items, "(none yet)")->id, -1);
    EXPECT_FALSE (find (items, "Delete preset")->enabled);
    EXPECT_EQ (find (items, "Clean")->id, 1);

    // Counts across all levels, so "Clean" at the top and the presets inside the categories add up
    // together. The placeholder's -1 falls outside the range.
    int factory = 0;
    for (const auto& item : items)
        if (item.id >= 1 && item.id <= 26)
            ++factory;
    EXPECT_EQ (factory, 26);
}

TEST_F (DravennePresetMenu, ChoosingAPresetLoadsItAndTheCategoryShows)
{
    choose ("Bass/Bass Punch");
    EXPECT_EQ (processor.getPresetName(), "Bass Punch");
    EXPECT_EQ (editor->presetNameButton.category, "Bass");
    choose ("Clean");
    EXPECT_TRUE (editor->presetNameButton.category.isEmpty());
}

TEST_F (DravennePresetMenu, SavingNamesAUserPresetAndATakenNameAsksFirst)
{
    save ("Clean");
    EXPECT_FALSE (editor->dialog.isVisible()) << "a factory name asks nothing";
    EXPECT_EQ (processor.getPresetName(), "Clean");
    // A negative index marks a current preset that is not a factory one; the name alone cannot
    // tell the two "Clean" presets apart.
    EXPECT_LT (processor.getCurrentPresetIndex(), 0);
    EXPECT_TRUE (DravenneProcessor::getUserPresetFolder().getChildFile ("Clean.dvnpreset").existsAsFile());

    auto items = menu();
    EXPECT_TRUE (find (items, "MY PRESETS") != nullptr);
    EXPECT_FALSE (find (items, "Clean")->ticked) << "the factory Clean is not the current one";
    const auto* deleteItem = find (items, "Delete \"Clean\"");
    ASSERT_NE (deleteItem, nullptr);
    EXPECT_TRUE (deleteItem->enabled);
    // Two entries now have the path "Clean" and find returns the factory one, so the user's is
    // picked out by an id above 26 and its tick.
    int userClean = 0;
    for (const auto& item : items)
        if (item.path == "Clean" && item.id > 26 && item.ticked)
            ++userClean;
    EXPECT_EQ (userClean, 1);

    const auto file = DravenneProcessor::getUserPresetFolder().getChildFile ("Clean.dvnpreset");
    const auto before = file.loadFileAsString();
    // Moves the sound away from what the file holds, so that a Cancel which saved anyway would
    // show up as changed text.
    auto* drive = processor.getParameterTree().getParameter ("drive");
    drive->setValueNotifyingHost (drive->convertTo0to1 (40.0f));
    editor->showSavePresetDialog();
    EXPECT_EQ (editor->dialog.nameEditor.getText(), "Clean") << "the current user preset's name is offered";
    // Differs from the saved name only in case, and must still count as taken.
    editor->dialog.nameEditor.setText ("clean", false);
    editor->dialog.ok();
    EXPECT_EQ (editor->dialog.title, "OVERWRITE PRESET");
    editor->dialog.cancelButton.onClick();
    EXPECT_EQ (file.loadFileAsString(), before) << "Cancel saves nothing";
}

TEST_F (DravennePresetMenu, DeletingTheLoadedUserPresetKeepsTheSound)
{
    save ("Mine");
    const auto sound = processor.currentSound();
    // The entry carries the current user preset's name; with none loaded it reads "Delete preset"
    // and is disabled.
    choose ("Delete \"Mine\"");
    EXPECT_EQ (editor->dialog.title, "DELETE PRESET");
    EXPECT_EQ (editor->dialog.message, "Delete \"Mine\"?\nThe current sound stays as it is.");
    editor->dialog.ok();
    EXPECT_FALSE (DravenneProcessor::getUserPresetFolder().getChildFile ("Mine.dvnpreset").exists());
    EXPECT_TRUE (processor.getPresetName().isEmpty());
    EXPECT_TRUE (editor->presetNameButton.name.isEmpty());
    EXPECT_EQ (processor.currentSound(), sound);
    EXPECT_FALSE (find (menu(), "Delete preset")->enabled);
}

TEST_F (DravennePresetMenu, AFileRemovedAfterTheMenuOpenedCannotBeRead)
{
    save ("Gone");
    // Leaves the user preset first, so the name at the end tells a failed load ("Clean") from one
    // that went through ("Gone").
    processor.setCurrentProgram (0);
    // Taken before the file is deleted, as a menu already open would hold it, so the list still
    // contains the entry.
    const auto list = processor.getPresetList();
    DravenneProcessor::getUserPresetFolder().getChildFile ("Gone.dvnpreset").deleteFile();
    // Ids start at 1, so the list's size is the id of its last entry: 26 factory presets and the
    // one just saved give 27.
    editor->handlePresetResult (list, list.size());
    EXPECT_EQ (editor->dialog.title, "LOAD PRESET");
    EXPECT_EQ (editor->dialog.message, "This preset file could not be read.");
    EXPECT_EQ (processor.getPresetName(), "Clean");
}

TEST_F (DravennePresetMenu, ShowPresetFolderCreatesAndOpensIt)
{
    cskl::test::StandInOpener opener (tempHome.home());
    opener.useRecorder();

    editor->handlePresetResult (processor.getPresetList(), 10002);
    EXPECT_TRUE (DravenneProcessor::getUserPresetFolder().isDirectory());
    // The whole record is compared, so opening anything besides the folder would fail as well.
    EXPECT_EQ (opener.opened(), juce::StringArray (DravenneProcessor::getUserPresetFolder().getFullPathName()));
}

namespace
{
// Named after the fixture itself and not its alias, so gtest lists this under the suite PresetRig,
// and a filter on DravennePresetMenu does not run it.
TEST_F (PresetRig, EscapeFromTheSystemClosesThePresetMenu)
{
    uitest::expectEscapeFromTheSystemToCloseTheMenu (*editor, editor->presetNameButton);
}
} // namespace
