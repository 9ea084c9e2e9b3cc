// The settings menu and the controls' MIDI-learn menu: their lines and what each item does.
#include "EditorRig.h"

#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/TipsSwitch.h"

namespace
{
using wnd::test::EditorTest;

// Checks the lines of the editor's pop-up menus and what each item does to the processor. Most
// tests skip the pop-up: they build a menu, compare its text lines, then hand an item's number
// straight to the result handler. The handlers also take the state the menu was built with, so
// tests can let the real state drift before the choice arrives. Two tests open real menus inside a
// parent window, so they need a display. Hood, look, controller map and learning state live in the
// processor, and reopening the editor makes it start from them.
class EditorMenus : public EditorTest
{
protected:
    // The index in the processor's parameter list, which is the number `ccMap` and `learnTarget`
    // hold. An unknown ID gives -1, the same value the tests expect for "nothing assigned".
    int positionOf(const juce::String& id)
    {
        const auto& list = processor().getParameters();
        for (int i = 0; i < list.size(); ++i)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(list[i]); ranged->getParameterID() == id)
                return i;
        return -1;
    }
    void setFreeze(bool on)
    {
        processor().parameters.getParameter("freeze")->setValueNotifyingHost(on ? 1.0f : 0.0f);
    }
    float freeze() { return processor().parameters.getRawParameterValue("freeze")->load(); }
};

TEST_F(EditorMenus, TheSettingsMenuFollowsHoodFreezeTipsAndLook)
{
    struct Case
    {
        bool hood;
        bool freeze;
        int look;
        juce::StringArray lines;
    };
    // The tips switch is not part of the fixture, so it is set here to keep the expected tick
    // independent of other tests.
    wnd::tips::setEnabled(true);
    // Both cases flip hood and freeze together, so every line that depends on them appears in both
    // wordings. Look 0 ticks item 10 and look 2 ticks item 12.
    const Case cases[] = {
        {true, false, 0,
         {"> Look", "10 Ink (ticked)", "11 Glass", "12 Signal", "1 Close the hood", "5 Show tips (ticked)", "-",
          "2 Freeze", "3 Forget", "-", "4 Manual"}},
        {false, true, 2,
         {"> Look", "10 Ink", "11 Glass", "12 Signal (ticked)", "1 Open the hood", "5 Show tips (ticked)", "-",
          "2 Unfreeze", "3 Forget", "-", "4 Manual"}},
    };
    for (const auto& c : cases)
    {
        processor().hoodOpen = c.hood;
        processor().look = c.look;
        setFreeze(c.freeze);
        reopen();
        EXPECT_EQ(uitest::menuLines(editor->settingsMenu(), true), c.lines);
    }
}

TEST_F(EditorMenus, LookItemsStoreTheLookAndRepaintInItsPalette)
{
    processor().hoodOpen = false;
    reopen();
    // Item numbers are the look plus 10, so 12 stores look 2. Ending with 10 also covers the way
    // back from Signal to Ink.
    for (const int id : {11, 12, 10})
    {
        editor->settingsMenuResult(id, false);
        EXPECT_EQ(processor().look.load(), id - 10);
        EXPECT_EQ(static_cast<int>(editor->getProperties()["wndLook"]), id - 10);
        const auto image = cskl::test::snapshot(*editor);
        // A point near the left edge of the face, where only the background is expected. This
        // catches a look that was stored but never painted.
        EXPECT_TRUE(uitest::pixelNear(image, 5, 300, wnd::theme::palette(id - 10).background, 2));
        EXPECT_TRUE(editor->settingsMenu().containsAnyActiveItems());
        const auto lines = uitest::menuLines(editor->settingsMenu(), true);
        EXPECT_TRUE(lines.contains(juce::String(id) + " " + juce::StringArray{"Ink", "Glass", "Signal"}[id - 10] + " (ticked)"));
    }
}

TEST_F(EditorMenus, TheFreezeItemActsOnTheStateTheMenuWasBuiltWith)
{
    // Built with freeze off ("Freeze"), the parameter turned on meanwhile: still sets 1.
    setFreeze(true);
    // Attached after the first change, so that it counts the gestures of the two menu choices.
    uitest::HostView host(*processor().parameters.getParameter("freeze"));
    editor->settingsMenuResult(2, false);
    // The parameter was already 1, so an item that simply toggled would have left 0 here.
    EXPECT_EQ(freeze(), 1.0f);
    // Built with freeze on ("Unfreeze"), already off meanwhile: stays 0.
    setFreeze(false);
    editor->settingsMenuResult(2, true);
    EXPECT_EQ(freeze(), 0.0f);
    // One complete gesture for each choice, even though neither changed the value. The fixture's
    // own `setFreeze` opens none.
    EXPECT_EQ(host.begins, 2);
    EXPECT_EQ(host.ends, 2);
}

TEST_F(EditorMenus, ForgetHoodAndTipsItems)
{
    processor().hoodOpen = true;
    reopen();
    editor->settingsMenuResult(3, false);
    EXPECT_TRUE(processor().forgetNow.load());
    editor->settingsMenuResult(1, false);
    EXPECT_FALSE(processor().hoodOpen.load());
    EXPECT_EQ(editor->getWidth(), 520);
    wnd::tips::setEnabled(true);
    editor->settingsMenuResult(5, false);
    EXPECT_FALSE(wnd::tips::enabled());
    // The second choice turns tips on again, which also leaves the shared switch on for whatever
    // runs next.
    editor->settingsMenuResult(5, false);
    EXPECT_TRUE(wnd::tips::enabled());
    editor->settingsMenuResult(0, false); // dismissed
    EXPECT_FALSE(processor().hoodOpen.load());
}

TEST_F(EditorMenus, TwoControllersOnOneParameterShowTheLowestAndAreForgottenTogether)
{
    const int cheek = positionOf("cheek");
    // The map is indexed by controller number and holds parameter positions. Controller 9 is
    // filled before 5, so the heading must find the lowest number and not the first one written.
    // Controller 7 belongs to another parameter and must survive the forgetting.
    processor().ccMap[9] = cheek;
    processor().ccMap[5] = cheek;
    processor().ccMap[7] = positionOf("fog");
    // The name passed in mixed case comes back in capitals. The middle dot is two UTF-8 bytes,
    // hence the explicit `CharPointer_UTF8`.
    EXPECT_EQ(uitest::menuLines(editor->midiMenu("cheek", "Cheek")),
              juce::StringArray(juce::String(juce::CharPointer_UTF8("# CHEEK \xc2\xb7 CC 5")),
                                juce::String("1 MIDI learn (move a controller)"), juce::String("2 Forget CC 5")));
    editor->midiMenuResult(2, "cheek", "");
    EXPECT_EQ(processor().ccMap[5].load(), -1);
    EXPECT_EQ(processor().ccMap[9].load(), -1);
    EXPECT_EQ(processor().ccMap[7].load(), positionOf("fog"));
    EXPECT_EQ(uitest::menuLines(editor->midiMenu("cheek", "CHEEK")),
              juce::StringArray(juce::String("# CHEEK"), juce::String("1 MIDI learn (move a controller)")));
}

TEST_F(EditorMenus, ArmingMovesLearningAndStoppingDisarms)
{
    // The last argument is the ID that was learning when the menu was built. Item 1 stops learning
    // if it equals the menu's own control, and otherwise arms that control.
    editor->midiMenuResult(1, "fog", processor().getLearning());
    EXPECT_EQ(processor().getLearning(), "fog");
    EXPECT_EQ(uitest::menuLines(editor->midiMenu("fog", "FOG"))[1], "1 Stop MIDI learn");

    // "fog" is learning, not "cheek", so the same item number moves the learning over instead of
    // stopping it.
    editor->midiMenuResult(1, "cheek", processor().getLearning());
    EXPECT_EQ(processor().getLearning(), "cheek");
    EXPECT_EQ(processor().learnTarget.load(), positionOf("cheek"));

    editor->midiMenuResult(1, "cheek", "cheek");
    EXPECT_EQ(processor().learnTarget.load(), -1);
    EXPECT_EQ(processor().getLearning(), "");
}

TEST_F(EditorMenus, NoteLearningLeavesAnArmedControllerAndArmingAControllerEndsIt)
{
    editor->midiMenuResult(1, "cheek", "");
    // Note learning has its own flag beside `learnTarget`, so both can be armed at once.
    editor->midiMenuResult(3, "freeze", processor().getLearning());
    EXPECT_TRUE(processor().learnNote.load());
    EXPECT_EQ(processor().learnTarget.load(), positionOf("cheek"));
    // Index 3 counts the heading, the learn item and the separator before it.
    EXPECT_EQ(uitest::menuLines(editor->midiMenu("freeze", "freeze"))[3], "3 Stop learning the note");

    // Stopping note learning keeps the armed controller.
    editor->midiMenuResult(3, "freeze", "freezeNote");
    EXPECT_FALSE(processor().learnNote.load());
    EXPECT_EQ(processor().learnTarget.load(), positionOf("cheek"));

    // Arming a controller clears note learning.
    editor->midiMenuResult(3, "freeze", "cheek");
    EXPECT_TRUE(processor().learnNote.load());
    editor->midiMenuResult(1, "fog", "freezeNote");
    EXPECT_FALSE(processor().learnNote.load());
    EXPECT_EQ(processor().learnTarget.load(), positionOf("fog"));
}

TEST_F(EditorMenus, TheFreezeMenuNamesItsNote)
{
    // With no note assigned, the item that forgets one is missing.
    EXPECT_EQ(uitest::menuLines(editor->midiMenu("freeze", "freeze")),
              juce::StringArray(juce::String("# FREEZE"), juce::String("1 MIDI learn (move a controller)"), juce::String("-"),
                                juce::String("3 Learn a note (hold it to freeze)")));
    struct Case
    {
        int note;
        const char* name;
    };
    // Octaves start at -2: 63 is 5 * 12 + 3, so the fourth name of octave 5 - 2, D#3. Note 0 is a
    // real note, which is why "no note" has to be -1.
    for (const auto& c : {Case{60, "C3"}, Case{63, "D#3"}, Case{0, "C-2"}})
    {
        processor().freezeNote = c.note;
        EXPECT_EQ(uitest::menuLines(editor->midiMenu("freeze", "freeze"))[4], juce::String("4 Forget note ") + c.name);
    }
    editor->midiMenuResult(4, "freeze", "");
    EXPECT_EQ(processor().freezeNote.load(), -1);
    // Other controls have no note items.
    EXPECT_EQ(uitest::menuLines(editor->midiMenu("cheek", "CHEEK")).size(), 2);
}

TEST_F(EditorMenus, AMidiMenuLeftOpenDoesNothingOnceTheWindowIsGone)
{
    if (!uitest::hasDisplay())
        GTEST_SKIP() << "pop-up menus need a display";
    juce::Component window;
    window.setBounds(0, 0, 1200, 640);
    window.addAndMakeVisible(*editor);
    editor->showMidiMenu("cheek", "CHEEK");
    editor->showMenu(nullptr);
    // The editor and its two open menus.
    EXPECT_EQ(window.getNumChildComponents(), 3);
    // The editor goes while both menus are open. Pumping then lets them close, and a late result
    // must neither reach the deleted editor nor arm a controller.
    editor.reset();
    uitest::pumpMessages();
    EXPECT_EQ(window.getNumChildComponents(), 0);
    EXPECT_EQ(processor().learnTarget.load(), -1);
}
} // namespace

namespace
{
TEST_F(EditorMenus, TheSettingsButtonAndAPopupClickOnTheSpiralOpenTheSettingsMenu)
{
    if (!uitest::hasDisplay())
        GTEST_SKIP() << "pop-up menus need a display";
    juce::Component window;
    window.setBounds(0, 0, 1200, 640);
    window.addAndMakeVisible(*editor);

    auto& settings = editor->settingsButton;
    settings.mouseUp(uitest::mouseAt(settings, {16.0f, 16.0f}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(window.getNumChildComponents(), 2);
    juce::PopupMenu::dismissAllActiveMenus();
    uitest::pumpMessages();
    EXPECT_EQ(window.getNumChildComponents(), 1);

    auto& spiral = editor->spiral;
    // A right click is sent as press and release, and the pair may open just one menu.
    spiral.mouseDown(uitest::mouseAt(spiral, {260.0f, 240.0f}, juce::ModifierKeys::rightButtonModifier));
    spiral.mouseUp(uitest::mouseAt(spiral, {260.0f, 240.0f}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(window.getNumChildComponents(), 2);
    // The spiral opens the settings menu itself and asks for no MIDI-learn menu.
    EXPECT_TRUE(editor->midiMenuRequests.isEmpty());
    juce::PopupMenu::dismissAllActiveMenus();
    uitest::pumpMessages();
    EXPECT_EQ(window.getNumChildComponents(), 1);
    // The window is local and dies before the fixture's editor, so the editor is detached first.
    window.removeChildComponent(editor.get());
}
} // namespace
