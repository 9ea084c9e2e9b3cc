// The eye menu (items, ticks, results), the manual handed to the viewer or offered for saving,
// and the eye as an accessible button.
#include "EditorRig.h"

#include "BinaryData.h"
#include "common/ManualDelivery.h"
#include "common/UserFolders.h"
#include "support/StandInOpener.h"

namespace lvrtest
{
namespace
{
// Takes juce::String items rather than plain literals so that the title, which has a non-ASCII
// character, can stand beside them. Comparing StringArrays is order-sensitive, so the separators
// "-" have to sit in their exact places.
juce::StringArray lines (std::initializer_list<juce::String> items)
{
    juce::StringArray result;
    for (const auto& item : items)
        result.add (item);
    return result;
}

struct EyeMenuTest : EditorTest
{
    // The hook is set through a free function and so outlives the fixture, while the lambda one
    // test installs captures that test's locals by reference. Clearing it here keeps a later test
    // from calling into a dead stack frame.
    ~EyeMenuTest() override { cskl::setManualSaveDialogForTesting (nullptr); }

    // An unknown resource name gives a null pointer, which becomes an empty block here instead of
    // a read through null.
    static juce::MemoryBlock manualBytes()
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource ("MarqueneLauvrinManual_pdf", size);
        return data != nullptr ? juce::MemoryBlock (data, static_cast<size_t> (size)) : juce::MemoryBlock();
    }

    // Each test chooses its mode: useRecorder() notes what would have been opened, and useNone()
    // leaves no viewer, so the delivery falls through to the save dialog.
    cskl::test::StandInOpener opener { tempHome.home() };
};

TEST_F (EyeMenuTest, ItemsTicksAndTheTitleLine)
{
    // fromUTF8 is needed because the middle dot is the two bytes c2 b7. The space after \xb7 ends
    // the hex escape. The leading 20 is the item's id, which the results test uses again.
    const auto title = juce::String::fromUTF8 ("20 Marquene Lauvrin 1.1 \xc2\xb7 Caskerel (off)");
    EXPECT_EQ (uitest::menuLines (eye().createMenu()),
               lines ({ "# Look", "1 Ink (ticked)", "2 Glass", "3 Signal", "-", "5 Close the hood", "10 Manual",
                                    "-", title }));
    // Looks count from 0 and menu ids from 1, so look 2 ticks item 3. The menu is built afresh by
    // each createMenu() call, which is why the hood's wording changes too.
    processor->look.store (2);
    editor->setHoodOpen (false);
    EXPECT_EQ (uitest::menuLines (eye().createMenu()),
               lines ({ "# Look", "1 Ink", "2 Glass", "3 Signal (ticked)", "-", "5 Open the hood", "10 Manual",
                                    "-", title }));
}

TEST_F (EyeMenuTest, ResultsSetTheLookToggleTheHoodAndDismissalDoesNothing)
{
    // The look starts at 0, so this order makes each id a real change and ends back on Ink, which
    // the dismissal check below relies on.
    for (const int id : { 2, 3, 1 })
    {
        // No menu is shown here; the flag is raised by hand to prove that the result handler
        // lowers it.
        eye().menuOpen = true;
        eye().menuResult (id);
        EXPECT_FALSE (eye().menuOpen);
        EXPECT_EQ (processor->look.load(), id - 1);
    }
    eye().menuOpen = true;
    // JUCE reports 0 when a menu closes without a choice.
    eye().menuResult (0);
    EXPECT_FALSE (eye().menuOpen);
    EXPECT_EQ (processor->look.load(), 0);
    EXPECT_TRUE (processor->hoodOpen.load());
    eye().menuResult (20);
    EXPECT_TRUE (processor->hoodOpen.load());
    eye().menuResult (LauvrinEye::hoodItem);
    EXPECT_FALSE (processor->hoodOpen.load());
    EXPECT_EQ (editor->getWidth(), 520);
}

TEST_F (EyeMenuTest, TheMenuButtonDropsTheMenuInsideTheWindowAndADismissalClearsIt)
{
    const int children = editor->getNumChildComponents();
    editor->menuButton.mouseUp (uitest::mouseAt (editor->menuButton, { 16.0f, 16.0f }));
    EXPECT_TRUE (eye().menuOpen);
    EXPECT_EQ (editor->getNumChildComponents(), children + 1) << "the menu is drawn in the window";
    // The dismissal's result arrives through the message loop, so menuOpen falls only after the
    // messages are pumped.
    juce::PopupMenu::dismissAllActiveMenus();
    uitest::pumpMessages();
    EXPECT_FALSE (eye().menuOpen);
    EXPECT_EQ (processor->look.load(), 0);
}

TEST_F (EyeMenuTest, ARightClickOrAControlClickOnTheEyeOpensTheMenu)
{
    const juce::ModifierKeys clicks[] = { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                          juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                                              | juce::ModifierKeys::ctrlModifier) };
    for (const auto& mods : clicks)
    {
        const int structure = processor->structureView.load();
        eye().mouseDown (uitest::mouseAt (eye(), { 210.0f, 210.0f }, mods));
        EXPECT_TRUE (eye().menuOpen);
        // With no press begun, the mouseUp that follows has nothing to count as a tap.
        EXPECT_FALSE (eye().pressed);
        eye().mouseUp (uitest::mouseAt (eye(), { 210.0f, 210.0f }, mods));
        juce::PopupMenu::dismissAllActiveMenus();
        uitest::pumpMessages();
        EXPECT_FALSE (eye().menuOpen);
        EXPECT_EQ (processor->structureView.load(), structure) << "no roll";
    }
}

TEST_F (EyeMenuTest, TheManualIsCopiedByteForByteAndOpened)
{
    const auto bytes = manualBytes();
    // The size check also catches the empty block of a missing resource, and must come before five
    // bytes are read from it.
    ASSERT_GT (bytes.getSize(), 1000u);
    EXPECT_EQ (juce::String (static_cast<const char*> (bytes.getData()), 5), "%PDF-");
    opener.useRecorder();
    eye().menuResult (LauvrinEye::manualItem);
    const auto opened = opener.opened();
    ASSERT_EQ (opened.size(), 1);
    const juce::File copy (opened[0]);
    EXPECT_EQ (copy, cskl::privateTemporaryFolder().getChildFile ("Marquene Lauvrin Manual.pdf"));
    juce::MemoryBlock written;
    copy.loadFileAsData (written);
    EXPECT_EQ (written, bytes);

    // The hood's manual button reaches the same delivery.
    editor->hood.onOpenManual();
    // The recorder still holds the first delivery, so two entries mean that the hood added exactly
    // one.
    EXPECT_EQ (opener.opened (2).size(), 2);
}

TEST_F (EyeMenuTest, WithNoViewerTheManualIsOfferedForSaving)
{
    opener.useNone();
    juce::String askedTitle, askedPattern;
    juce::File proposed;
    const auto chosen = tempHome.home().getChildFile ("kept.pdf");
    // Stands in for the dialog: it records what would have been asked and answers with a file in
    // the temporary home.
    cskl::setManualSaveDialogForTesting ([&] (const juce::String& title, const juce::File& file, const juce::String& pattern)
    {
        askedTitle = title;
        proposed = file;
        askedPattern = pattern;
        return chosen;
    });
    eye().openManual();
    EXPECT_EQ (askedTitle, "Save the Marquene Lauvrin manual");
    EXPECT_EQ (proposed.getFileName(), "Marquene Lauvrin Manual.pdf");
    EXPECT_EQ (askedPattern, "*.pdf");
    juce::MemoryBlock saved;
    chosen.loadFileAsData (saved);
    EXPECT_EQ (saved, manualBytes());
}

TEST_F (EyeMenuTest, TheEyeIsAnAccessibleButtonThatRollsAndOpensTheMenu)
{
    auto handler = eye().createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
    EXPECT_EQ (handler->getTitle(), "Marquene Lauvrin");
    EXPECT_EQ (handler->getDescription(), "Tap to roll a new sound. Hold to mutate it. Quick taps make it wilder.");
    // Without value or text interfaces, assistive technology meets a plain button, not a slider or
    // a text field.
    EXPECT_EQ (handler->getValueInterface(), nullptr);
    EXPECT_EQ (handler->getTextInterface(), nullptr);

    const int structure = processor->structureView.load();
    const int undo = processor->undoCount();
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (processor->structureView.load(), structure + 1);
    EXPECT_EQ (processor->undoCount(), undo + 1);

    // Also in the middle of a hold, exactly like a tap.
    frames (kFrame);
    eye().mouseDown (uitest::mouseAt (eye(), { 210.0f, 210.0f }));
    frames (0.5, 0.01f);
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    // The half-second hold mutates but leaves structureView alone, so the count is one for each of
    // the two accessible presses.
    EXPECT_EQ (processor->structureView.load(), structure + 2);

    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::showMenu));
    EXPECT_TRUE (eye().menuOpen);
    EXPECT_FALSE (eye().pressed) << "the menu ends the hold";
    EXPECT_FALSE (handler->getActions().contains (juce::AccessibilityActionType::focus));
    juce::PopupMenu::dismissAllActiveMenus();
    uitest::pumpMessages();
}
} // namespace
} // namespace lvrtest
