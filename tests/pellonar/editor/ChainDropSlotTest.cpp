// Where a dragged plate lands: the slot whose left edge lies nearest to the plate (the switch to
// the next slot comes 40 pixels before its edge), with the plate held between the list's ends.
#include "pellonar/editor/ChainList.h"
#include "pellonar/processor/ProcessorForTests.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace
{
using uitest::mouseAt;

struct Case
{
    int module;
    float dx;      // how far the grip is dragged
    int x;         // where the plate then stands
    int position;  // its place in the chain, 1 to 8
};
} // namespace

TEST (ChainDropSlot, APlateLandsInTheSlotNearestToIt)
{
    // The usual chain: tape at x 6 (first), pan at x 650 (last); slots are 92 pixels apart.
    const Case cases[] = {
        { 0, 45.0f, 51, 1 },   { 0, 46.0f, 52, 2 },    { 0, 137.0f, 143, 2 }, { 0, 138.0f, 144, 3 },
        { 0, 800.0f, 650, 8 }, { 6, -46.0f, 604, 8 },  { 6, -47.0f, 603, 7 }, { 6, 100.0f, 650, 8 },
        { 6, -800.0f, 6, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("module " + std::to_string (c.module) + " dragged by " + std::to_string (c.dx));
        auto processor = plntest::makeProcessor();
        juce::SharedResourcePointer<pln::theme::Riso> theme;
        pln::ui::ChainList list (*theme, *processor);
        list.setBounds (82, 270, 748, 314);

        auto& row = list.row (c.module);
        const juce::Point<float> from { 40.0f, 20.0f }, to { 40.0f + c.dx, 20.0f };
        row.mouseDown (mouseAt (row, from, juce::ModifierKeys::leftButtonModifier));
        row.mouseDrag (mouseAt (row, to, juce::ModifierKeys::leftButtonModifier, 1, from));
        ASSERT_EQ (list.draggedModule(), c.module);
        EXPECT_EQ (row.getX(), c.x);
        EXPECT_EQ (row.position, c.position);

        row.mouseUp (mouseAt (row, to, {}, 1, from));
        EXPECT_EQ (list.shownOrder()[(size_t) c.position - 1], c.module);
    }
}
