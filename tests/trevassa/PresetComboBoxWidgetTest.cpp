// The preset box: its menu opens on the current preset, and choosing that preset again still
// reports a change. The menu opens inside the surface (the look's rule), so no window is needed,
// but the framework still asks the display for the screen area.
#include "WidgetTestSupport.h"

#include "support/Snapshot.h"
#include "tapedeck/widgets/PresetComboBox.h"
#include "tapedeck/widgets/Surface.h"
#include "trevassa/TrevassaLookAndFeel.h"

#include <gtest/gtest.h>

#include <memory>

using widgettest::mouseAt;
using widgettest::pumpMessages;

namespace
{
// Opens the menu with synthetic mouse events, finds it again as a child of the surface and steers
// it with keys. Results arrive through the message loop, so the helpers pump messages before a
// test looks at the selection or at the number of changes.
class PresetBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp skips the test body, but TearDown still runs, so TearDown has to work
        // when no box was ever made.
        if (! widgettest::hasDisplay())
            GTEST_SKIP() << "pop-up menus need a display for their screen area";

        surface.setLookAndFeel (&look);
        surface.painter = [] (juce::Graphics& g) { g.fillAll (juce::Colour (0xff3a352f)); };
        surface.setSize (520, 300);
        box = std::make_unique<PresetComboBox>();
        surface.addAndMakeVisible (*box);
        box->setBounds (300, 17, 210, 30);
        box->setTextWhenNothingSelected ("(custom)");
        box->onChange = [this] { ++changes; };

        box->addSectionHeading ("Factory");
        // Forty entries are far too many for a surface 300 pixels high, which forces the menu to
        // scroll.
        for (int id = 1; id <= 40; ++id)
            box->addItem ("Preset " + juce::String (id), id);
        box->addSeparator();
        juce::PopupMenu user;
        user.addItem (101, "Mine");
        box->getRootMenu()->addSubMenu ("User", user);
    }

    void TearDown() override
    {
        // Menus are dismissed and their messages delivered while the box and the surface still
        // exist; only then is the look detached.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages();
        surface.setLookAndFeel (nullptr);
    }

    // Clicks the box the way the framework does and lets the menu open.
    juce::Component* openMenu()
    {
        // The handlers are called through the base class, where they are public whatever access a
        // derived class gives them.
        juce::Component& asComponent = *box;
        asComponent.mouseDown (mouseAt (*box, { 100.0f, 15.0f }, juce::ModifierKeys::leftButtonModifier));
        asComponent.mouseUp (mouseAt (*box, { 100.0f, 15.0f }));
        pumpMessages();
        return menuWindow();
    }

    // Takes the first visible child that is not the box for the menu. This holds as long as the
    // tests add nothing else to the surface.
    juce::Component* menuWindow()
    {
        for (auto* child : surface.getChildren())
            if (child != box.get() && child->isVisible())
                return child;
        return nullptr;
    }

    void press (juce::Component& menu, int keyCode)
    {
        menu.keyPressed (juce::KeyPress (keyCode));
        pumpMessages();
    }

    TrevassaLookAndFeel look;
    Surface surface;
    std::unique_ptr<PresetComboBox> box;
    int changes = 0;
};
} // namespace

TEST_F (PresetBoxTest, ChoosingTheSelectedPresetAgainReportsItOnce)
{
    // Selecting without notification leaves the counter at 0, so the one change counted later must
    // come from the menu.
    box->setSelectedId (3, juce::dontSendNotification);
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);

    press (*menu, juce::KeyPress::returnKey); // the current item is the highlighted one
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (box->getSelectedId(), 3);
    EXPECT_FALSE (box->isPopupActive());
    EXPECT_EQ (menuWindow(), nullptr);
}

TEST_F (PresetBoxTest, ChoosingAnotherPresetSelectsItAndReportsOnce)
{
    box->setSelectedId (3, juce::dontSendNotification);
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);

    // Moves the highlight from 3 to 4 without choosing anything yet.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    press (*menu, juce::KeyPress::returnKey);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (box->getSelectedId(), 4);
}

TEST_F (PresetBoxTest, DismissingTheMenuChangesNothing)
{
    box->setSelectedId (3, juce::dontSendNotification);
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);

    press (*menu, juce::KeyPress::escapeKey);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (box->getSelectedId(), 3);
    EXPECT_FALSE (box->isPopupActive());

    EXPECT_NE (openMenu(), nullptr); // and it opens again
}

TEST_F (PresetBoxTest, TheMenuOpensOnTheCurrentPresetEvenFarDownTheList)
{
    box->setSelectedId (33, juce::dontSendNotification);
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_GE (menu->getWidth(), box->getWidth());
    EXPECT_LE (menu->getBottom(), surface.getHeight()); // inside the surface, so it scrolls

    cskl::test::savePng (cskl::test::snapshot (surface), "preset_box_menu_on_33");
    // Return without any arrow key picks 33, which proves that the menu opened with that entry
    // highlighted.
    press (*menu, juce::KeyPress::returnKey);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (box->getSelectedId(), 33);
}

TEST_F (PresetBoxTest, ClosingTheEditorWithTheMenuOpenCallsNothing)
{
    box->setSelectedId (3, juce::dontSendNotification);
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);

    // The box dies while its menu is still up. The key press that follows must not reach the
    // destroyed box or its callback.
    box.reset();
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages();
    EXPECT_EQ (changes, 0);
}

TEST_F (PresetBoxTest, AnEmptyBoxDoesNotStayMarkedOpen)
{
    box->clear (juce::dontSendNotification);
    EXPECT_EQ (openMenu(), nullptr);
    EXPECT_FALSE (box->isPopupActive());

    // Opening again with an item in the list shows that the empty attempt left no state behind
    // that blocks the next click.
    box->addItem ("Preset 1", 1);
    EXPECT_NE (openMenu(), nullptr);
}
