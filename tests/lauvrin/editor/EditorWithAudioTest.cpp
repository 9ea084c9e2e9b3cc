// The window kept open while a host renders on its own thread and automates the roll and mutate
// switches: the eye is tapped and held, its timer runs, and the audio stays finite.
#include "EditorRig.h"

#include "support/BackgroundRender.h"

namespace lvrtest
{
namespace
{
TEST (LauvrinEditorWithAudio, TapsHoldsAndAutomationWhileTheAudioRuns)
{
    cskl::test::TempHome home;
    auto processor = makeProcessor();
    cskl::test::BackgroundRender audio (*processor);
    ASSERT_TRUE (audio.layoutAccepted());

    std::unique_ptr<juce::AudioProcessorEditor> opened (processor->createEditorIfNeeded());
    auto& editor = dynamic_cast<LauvrinEditor&> (*opened);
    auto& eye = editor.eye;
    auto& roll = *processor->parameters.getParameter ("roll");
    auto& mutate = *processor->parameters.getParameter ("mutate");
    const int structure = processor->structureView.load();
    const int undo = processor->undoCount();

    for (int round = 0; round < 8; ++round)
    {
        const auto centre = juce::Point<float> (210.0f, 210.0f);
        // A tap, then a hold of a little over half a second, on eye time.
        eye.mouseDown (uitest::mouseAt (eye, centre));
        eye.advance (0.1f);
        eye.mouseUp (uitest::mouseAt (eye, centre));
        eye.mouseDown (uitest::mouseAt (eye, centre));
        for (int f = 0; f < 36; ++f)
            eye.advance (kFrame);
        eye.mouseUp (uitest::mouseAt (eye, centre));

        // The host flips the switches, as automation arrives on the message thread.
        auto& trigger = round % 2 == 0 ? roll : mutate;
        trigger.setValueNotifyingHost (1.0f);
        audio.waitForBlocks (8);
        trigger.setValueNotifyingHost (0.0f);

        // The window's own timers run as well (the eye at 60 Hz, the processor at 20 Hz).
        pumpUntil ([] { return false; }, 40);
        cskl::test::snapshot (editor);
    }

    EXPECT_GE (processor->structureView.load(), structure + 8) << "every tap rolled";
    EXPECT_GE (processor->undoCount(), undo + 16) << "a step for every tap and every hold";
    const auto rack = processor->rackCopy();
    EXPECT_GE (rack.numSlots, 3);
    EXPECT_EQ (eye.segments, 2 * std::max (rack.numSlots, 3));

    processor->editorBeingDeleted (opened.get());
    opened.reset();
    EXPECT_EQ (processor->getActiveEditor(), nullptr);
    EXPECT_TRUE (audio.stopAndCheckFinite());
}
} // namespace
} // namespace lvrtest
