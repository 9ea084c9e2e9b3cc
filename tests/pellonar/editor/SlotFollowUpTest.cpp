// The refresh's A/B follow-up: a fader at rest on the other sound's end makes that sound the
// edited one, but never while a glide runs, a drag holds the fader, a mouse button is down, or
// the fader is short of its end.
#include "EditorRig.h"

namespace
{
using uitest::mouseAt;

class SlotFollowUp : public plntest::EditorTest
{
protected:
    void SetUp() override
    {
        // The other sound: this one with more kaputt.
        const float before = value ("kaputt");
        set ("kaputt", 0.8f);
        processor->presets.setSlots (0, processor->presets.toText());
        set ("kaputt", before);
        ASSERT_TRUE (processor->hasOther);
    }

    void TearDown() override { juce::ModifierKeys::currentModifiers = {}; }

    int slotAfterRefresh()
    {
        editor->refresh();
        return processor->presets.getSlot();
    }

    pln::ui::MorphSlider& slider() { return editor->morphSlider; }
};
} // namespace

TEST_F (SlotFollowUp, OnlyAFaderAtRestOnTheVeryEndSwapsTheSound)
{
    for (const float m : { 0.9998f, 0.5f })
    {
        set ("morph", m);
        EXPECT_EQ (slotAfterRefresh(), 0) << m;
    }

    set ("morph", 0.99995f);
    EXPECT_EQ (slotAfterRefresh(), 1);
    EXPECT_NEAR (value ("kaputt"), 0.8f, 1e-5f);
}

TEST_F (SlotFollowUp, NoSwapWhileAGlideRuns)
{
    set ("morph", 1.0f);
    slider().mouseUp (mouseAt (slider(), { 130.0f, 270.0f })); // the A cap: glide back towards A
    ASSERT_TRUE (slider().isGliding());
    EXPECT_EQ (slotAfterRefresh(), 0);
}

TEST_F (SlotFollowUp, NoSwapWhileADragHoldsTheFader)
{
    slider().mouseDown (mouseAt (slider(), { 50.0f, 81.0f }, juce::ModifierKeys::leftButtonModifier)); // the top of the track
    ASSERT_TRUE (slider().isDragging());
    ASSERT_NEAR (value ("morph"), 1.0f, 1e-6f);
    EXPECT_EQ (slotAfterRefresh(), 0);
}

TEST_F (SlotFollowUp, NoSwapWhileAMouseButtonIsDown)
{
    set ("morph", 1.0f);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (slotAfterRefresh(), 0);
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_EQ (slotAfterRefresh(), 1);
}
