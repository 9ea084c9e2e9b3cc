/*
 * Drives a ChainList without the editor around it: each test changes parameters, the engine's
 * readout or a stored second sound, then reads the plates' places and lamp levels. Changes to the
 * order or the fades show after refresh(), which the tests call by hand, so each call is one step
 * of an easing. Mouse events go straight to a row, and a drag needs its press, move and release in
 * that order. The readout fields stand in for what a running engine would report.
 */
#include "pellonar/editor/ChainList.h"
#include "pellonar/editor/HeardSound.h"
#include "pellonar/engine/ChainOrder.h"
#include "pellonar/processor/ProcessorForTests.h"
#include "support/Snapshot.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace
{
using namespace pln::theme;
using pln::ui::ChainList;
using pln::ui::ModuleRow;
using uitest::mouseAt;

const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };

struct ChainListTest : ::testing::Test
{
    // The members are destroyed in reverse order, so the list goes before the theme and the
    // processor it was built with.
    std::unique_ptr<PellonarProcessor> processor = plntest::makeProcessor();
    juce::SharedResourcePointer<Riso> theme;
    std::unique_ptr<ChainList> list;

    // Kept apart from the set-up so that a test can change parameters or store another sound
    // before the list exists.
    void build()
    {
        list = std::make_unique<ChainList> (*theme, *processor);
        list->setBounds (82, 270, 748, 314);
    }

    // Both properties must be set before updateOther(), which makes the processor take them up.
    // The slot is the current one: 0 for A, 1 for B; the stored sound then belongs to the opposite
    // slot.
    void storeOther (const juce::String& params, int slot = 0)
    {
        processor->properties.set ("abOther", "<PellonarPreset name=\"x\" version=\"1.0\">" + params + "</PellonarPreset>");
        processor->properties.set ("abSlot", slot);
        processor->updateOther();
    }

    ModuleRow& row (int m) { return list->row (m); }
    auto& readout() { return processor->engine.readout; }
};

TEST_F (ChainListTest, TheDefaultChainStandsInItsOrderWithItsFaces)
{
    build();
    const int expected[8] { 0, 1, 3, 2, 7, 4, 5, 6 }; // tape, squash, filter, phase, rotor, echo, space, pan
    // The array gives the module at each slot, not the slot of each module: at i = 2 stands module
    // 3, at x 6 + 184 = 190, with position 3, since positions count from 1.
    for (int i = 0; i < 8; ++i)
    {
        auto& r = row (expected[i]);
        EXPECT_EQ (r.getX(), 6 + 92 * i) << i;
        EXPECT_EQ (r.getWidth(), 92);
        EXPECT_EQ (r.getHeight(), 314);
        EXPECT_EQ (r.position, i + 1);
    }
    EXPECT_EQ (row (0).title(), "Tape");
    EXPECT_EQ (row (2).title(), "Phaser");
    EXPECT_EQ (row (3).getTitle(), "FILTER");
    plntest::setPlain (*processor, "phaseType", 1.0f);
    EXPECT_EQ (row (2).title(), "Flanger");
    cskl::test::savePng (cskl::test::snapshot (*list), "pellonar-chain-at-rest");
}

TEST_F (ChainListTest, WithoutAnotherSoundThePlatesShowTheirOwnSwitches)
{
    plntest::setPlain (*processor, "echoOn", 0.0f);
    build();
    EXPECT_FLOAT_EQ (row (0).shownLevel(), 1.0f);
    EXPECT_FLOAT_EQ (row (4).shownLevel(), 0.0f);
    // NaN is the answer when there is no second sound to blend with. It equals nothing, itself
    // included, so it has to be tested with isnan.
    EXPECT_TRUE (std::isnan (pln::ui::heard::value (*processor, "tapeDrive")));
}

TEST_F (ChainListTest, AModuleOnInOneSoundAndOffInTheOtherEasesItsLamp)
{
    storeOther ("<PARAM id=\"tapeOn\" value=\"0\"/>");
    plntest::setPlain (*processor, "morph", 0.25f);
    build();
    // Tape is on in the current sound and off in the other, so a quarter of the way across leaves
    // 1 - 0.25 = 0.75. The shown level eases that with 3t² - 2t³: 1.6875 - 0.84375 = 0.84375.
    EXPECT_FLOAT_EQ (row (0).soundLevel(), 0.75f);
    EXPECT_FLOAT_EQ (row (0).shownLevel(), 0.84375f);

    row (0).setBounds (0, 0, 92, 314);
    const auto image = cskl::test::snapshot (row (0));
    const auto lamp = desk::lamp (0);
    // Lit from y 58 down to 66, the lampOff colour above.
    EXPECT_TRUE (uitest::pixelNear (image, 20, 59, lamp, 10));
    EXPECT_TRUE (uitest::pixelNear (image, 20, 57, desk::lampOff, 10));
    cskl::test::savePng (image, "pellonar-chain-row-blended");

    plntest::setPlain (*processor, "morph", 1.0f);
    list->refresh();
    EXPECT_FLOAT_EQ (row (0).shownLevel(), 0.0f);

    // With slot B current, morph 0 is sound A, which is the other sound here.
    storeOther ("<PARAM id=\"tapeOn\" value=\"0\"/>", 1);
    plntest::setPlain (*processor, "morph", 0.0f);
    list->refresh();
    // The blend position is counted from the current sound, not from A: with B current, morph 0 is
    // all the way over to the other sound, hence 1.
    EXPECT_FLOAT_EQ (processor->heardBlendPosition(), 1.0f);
    EXPECT_FLOAT_EQ (row (0).shownLevel(), 0.0f);
}

TEST_F (ChainListTest, ASoloLeavesOnlyItsModuleLively)
{
    build();
    // The dot is found by its place among the row's children, so adding a child before it would
    // make these clicks hit something else. The return type is written out because plain deduction
    // would try to copy the component.
    auto dot = [&] (int m) -> juce::Component& { return *row (m).getChildComponent (3); };
    dot (3).mouseUp (mouseAt (dot (3), { 12, 12 }));
    EXPECT_EQ (processor->solo.load(), 3);
    EXPECT_FLOAT_EQ (row (3).liveliness(), 1.0f);
    EXPECT_FLOAT_EQ (row (0).liveliness(), 0.0f);
    // Clicking another dot moves the solo straight from 3 to 5; clicking the dot that holds it
    // sets -1, no solo.
    dot (5).mouseUp (mouseAt (dot (5), { 12, 12 }));
    EXPECT_EQ (processor->solo.load(), 5);
    dot (5).mouseUp (mouseAt (dot (5), { 12, 12 }));
    EXPECT_EQ (processor->solo.load(), -1);
    EXPECT_FLOAT_EQ (row (0).liveliness(), 1.0f);
}

TEST_F (ChainListTest, AnAccidentSwapMovesTwoPlatesAndBack)
{
    build();
    readout().swapIndex.store (2);
    // The list is not on screen here, so the plates jump instead of gliding and their final x can
    // be read straight after the refresh.
    list->refresh();
    // Positions 2 and 3 (filter and phase) change places and are marked.
    EXPECT_EQ (row (2).getX(), 6 + 92 * 2);
    EXPECT_EQ (row (3).getX(), 6 + 92 * 3);
    EXPECT_TRUE (row (2).swapped);
    EXPECT_TRUE (row (3).swapped);
    EXPECT_FALSE (row (0).swapped);
    const auto image = cskl::test::snapshot (*list);
    cskl::test::savePng (image, "pellonar-chain-swapped");
    // The red double arrow between them, at x = 6 + 92 x 3.
    EXPECT_GT (uitest::countNear (image, { 6 + 92 * 3 - 5, 20, 10, 8 }, desk::red, 40), 3);

    readout().swapIndex.store (-1);
    list->refresh();
    EXPECT_EQ (row (3).getX(), 6 + 92 * 2);
    EXPECT_FALSE (row (2).swapped);
}

TEST_F (ChainListTest, AFlipEasesATenthPerRefresh)
{
    build();
    readout().flipped[0].store (true);
    list->refresh();
    EXPECT_NEAR (row (0).shownOn, 0.9f, 1e-6f);
    list->refresh();
    EXPECT_NEAR (row (0).shownOn, 0.8f, 1e-6f);
    // The way back starts from the level reached, 0.8, and does not jump: two refreshes bring it
    // to 1.0. The fading mark is read one refresh later.
    readout().flipped[0].store (false);
    list->refresh();
    EXPECT_NEAR (row (0).shownOn, 0.9f, 1e-6f); // still fading back
    list->refresh();
    EXPECT_NEAR (row (0).shownOn, 1.0f, 1e-6f);
    list->refresh();
    EXPECT_FALSE (row (0).fading);
}

struct ChainDrag : ChainListTest
{
    // The base fixture is complete by now, so the processor exists when the list is built.
    ChainDrag() { build(); }

    // Leaves the button down so that a test can look at the list in mid-drag; the test sends the
    // mouseUp itself.
    void dragGrip (ModuleRow& r, juce::Point<float> from, juce::Point<float> to)
    {
        r.mouseDown (mouseAt (r, from, left));
        r.mouseDrag (mouseAt (r, to, left, 1, from));
    }
};

TEST_F (ChainDrag, UnderFivePixelsNothingMoves)
{
    auto& pan = row (6);
    // The pointer moves 4 across and 2 down, about 4.5 pixels in a straight line, just short of
    // the 5 that start a drag.
    dragGrip (pan, { 40, 20 }, { 44, 22 });
    EXPECT_EQ (list->draggedModule(), -1);
    pan.mouseUp (mouseAt (pan, { 44, 22 }, {}, 1, { 40, 20 }));
    EXPECT_EQ (juce::roundToInt (processor->getParameter ("order")), 138);
}

TEST_F (ChainDrag, TheLastPlateDraggedFullyLeftLandsFirst)
{
    auto& pan = row (6);
    // Pan stands at x 6 + 92 x 7 = 650, so 800 pixels left would put it at -150; it is held at the
    // first slot's x, 6.
    dragGrip (pan, { 40, 20 }, { 40.0f - 800.0f, 20 });
    EXPECT_EQ (list->draggedModule(), 6);
    EXPECT_EQ (pan.getX(), 6);
    EXPECT_EQ (pan.position, 1);
    EXPECT_EQ (row (0).getX(), 6 + 92); // tape moved one slot right at once
    cskl::test::savePng (cskl::test::snapshot (*list), "pellonar-chain-mid-drag");

    // Refreshing waits while a plate is dragged.
    list->refresh();
    EXPECT_EQ (pan.getX(), 6);

    pan.mouseUp (mouseAt (pan, { 40.0f - 800.0f, 20 }, {}, 1, { 40, 20 }));
    // The plate is inserted, not exchanged: pan goes to the front and the other seven keep their
    // order, one slot further right.
    const std::array<int, 8> expected { 6, 0, 1, 3, 2, 7, 4, 5 };
    EXPECT_EQ (juce::roundToInt (processor->getParameter ("order")), pln::law::encodeOrder (expected));
    EXPECT_EQ (list->shownOrder(), expected);
    EXPECT_EQ (list->draggedModule(), -1);
}

TEST_F (ChainDrag, ADropAtItsOriginSetsTheOrderWithoutAnUndoStep)
{
    processor->syncEdits();
    const auto steps = processor->undoStack.size();
    uitest::HostView host (*processor->tree.getParameter ("order"));
    auto& tape = row (0);
    processor->beginEdit();
    // Ten pixels are enough to start a drag but too few to reach the next slot, so the plate drops
    // where it came from. The host still sees one gesture, though the value stays the same.
    dragGrip (tape, { 40, 20 }, { 50, 20 });
    tape.mouseUp (mouseAt (tape, { 50, 20 }, {}, 1, { 40, 20 }));
    processor->endEdit();
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (juce::roundToInt (processor->getParameter ("order")), 138);
    EXPECT_EQ (processor->undoStack.size(), steps);
}

TEST_F (ChainDrag, AGripPressNeverTogglesAndASwitchClickIsOneGesture)
{
    auto& tape = row (0);
    uitest::HostView host (*processor->tree.getParameter ("tapeOn"));
    tape.mouseDown (mouseAt (tape, { 40, 20 }, left));
    tape.mouseUp (mouseAt (tape, { 40, 20 }));
    EXPECT_EQ (host.begins, 0);
    // The height decides what a press means: y 20 is the grip, y 60 the switch. Tape starts on, so
    // one click leaves it off.
    tape.mouseDown (mouseAt (tape, { 30, 60 }, left));
    tape.mouseUp (mouseAt (tape, { 30, 60 }));
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_FALSE (tape.isOn());
}

TEST_F (ChainDrag, ARightClickAsksForTheModuleMenu)
{
    int asked = -1;
    list->onModuleMenu = [&] (int m) { asked = m; };
    auto& echo = row (4);
    echo.mouseDown (mouseAt (echo, { 40, 150 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (asked, 4);
}
} // namespace
