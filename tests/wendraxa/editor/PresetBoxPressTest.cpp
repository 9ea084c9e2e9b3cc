// The preset box pressed as a person presses it: the window on the desktop, the mouse and the keys
// going in through the window's peer, as the system's events do. Every press opens the menu,
// however the menu before it was closed.
#include "EditorRig.h"

#include "support/DesktopWindow.h"

#include <optional>

namespace
{
using wnd::test::EditorTest;

enum class Closing
{
    escape,
    choice,
    pressBeside,
};

class PresetBoxPressTest : public EditorTest, public ::testing::WithParamInterface<Closing>
{
protected:
    void SetUp() override
    {
        if (!uitest::hasDisplay())
            GTEST_SKIP() << "pressing a window needs a display";
        editor->setHoodOpen(true);
        window.emplace(*editor);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        uitest::pumpMessages();
        window.reset();
    }

    void closeTheMenu()
    {
        switch (GetParam())
        {
        case Closing::escape:
            window->key(juce::KeyPress::escapeKey);
            break;
        case Closing::choice: // the first item, "Conversation", is the current sound: it loads again
            cheek().setValueNotifyingHost(0.99f);
            window->key(juce::KeyPress::downKey);
            window->key(juce::KeyPress::returnKey);
            break;
        case Closing::pressBeside: // on the window's background, away from the menu
            window->click(juce::Point<float>(5.0f, 5.0f));
            break;
        }
    }

    juce::RangedAudioParameter& cheek() { return *processor().parameters.getParameter("cheek"); }

    // The preset menu is up: a modal window inside the editor.
    bool menuIsOpen() const
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        return modal != nullptr && editor->isParentOf(modal);
    }

    std::optional<uitest::DesktopWindow> window;
};

TEST_P(PresetBoxPressTest, EveryPressOpensTheMenuAgain)
{
    for (int round = 1; round <= 3; ++round)
    {
        window->click(editor->presetBar.combo);
        ASSERT_TRUE(uitest::pumpUntil([this] { return menuIsOpen(); }, 1000)) << "press " << round;
        closeTheMenu();
        ASSERT_TRUE(uitest::pumpUntil([this] { return !menuIsOpen(); }, 1000)) << "press " << round;
        uitest::pumpMessages(); // the menu's result arrives after it has gone
        EXPECT_FALSE(editor->presetBar.combo.isPopupActive()) << "press " << round;
        if (GetParam() == Closing::choice)
            EXPECT_EQ(cheek().getValue(), cheek().getDefaultValue()) << "press " << round;
    }
    EXPECT_EQ(processor().getPresetName(), "Conversation");
    EXPECT_FALSE(processor().editOpen);
}

INSTANTIATE_TEST_SUITE_P(ClosedBy, PresetBoxPressTest,
                         ::testing::Values(Closing::escape, Closing::choice, Closing::pressBeside),
                         [](const ::testing::TestParamInfo<Closing>& closing) -> std::string
                         {
                             switch (closing.param)
                             {
                             case Closing::escape: return "Escape";
                             case Closing::choice: return "AChoice";
                             case Closing::pressBeside: return "APressBeside";
                             }
                             return "";
                         });
} // namespace

namespace
{
using PresetBoxEscape = wnd::test::EditorTest;

TEST_F(PresetBoxEscape, EscapeFromTheSystemClosesThePresetMenu)
{
    editor->setHoodOpen(true);
    uitest::expectEscapeFromTheSystemToCloseTheMenu(*editor, editor->presetBar.combo);
}
} // namespace
