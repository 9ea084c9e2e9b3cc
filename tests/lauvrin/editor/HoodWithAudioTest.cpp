// The hood open while a host renders on its own thread and automates the slot values: rows are
// dragged, values set, effects added and reordered, presets stepped and undone, and the audio
// thread takes the host's automation into the rack all the while.
#include "HoodRig.h"

#include "support/BackgroundRender.h"

namespace lvrtest
{
namespace
{
TEST (LauvrinHoodWithAudio, EditsAndHostAutomationWhileTheAudioRuns)
{
    cskl::test::TempHome home;
    auto processor = makeProcessor();
    cskl::test::BackgroundRender audio (*processor);
    ASSERT_TRUE (audio.layoutAccepted());

    std::unique_ptr<juce::AudioProcessorEditor> opened (processor->createEditorIfNeeded());
    auto& hood = dynamic_cast<LauvrinEditor&> (*opened).hood;
    ASSERT_TRUE (hood.isVisible());
    auto& automated = slotParameter (*processor, 0, 0);

    for (int round = 0; round < 6; ++round)
    {
        // The host moves the first slot's first value; the audio thread takes it into the rack.
        automated.setValueNotifyingHost (round % 2 == 0 ? 0.9f : 0.1f);
        audio.waitForBlocks (4);

        auto& row = *hood.rows[1];
        auto& slider = *row.sliders[2];
        slider.mouseDown (uitest::mouseAt (slider, { 10.0f, 30.0f }));
        slider.mouseDrag (uitest::mouseAt (slider, { 50.0f, 30.0f }, {}, 1, { 10.0f, 30.0f }));
        slider.mouseUp (uitest::mouseAt (slider, { 50.0f, 30.0f }, {}, 1, { 10.0f, 30.0f }));

        auto& grip = *hood.rows[0];
        grip.mouseDown (uitest::mouseAt (grip, { 10.0f, 28.0f }));
        grip.mouseDrag (uitest::mouseAt (grip, { 10.0f, 28.0f + 112.0f }, {}, 1, { 10.0f, 28.0f }));
        grip.mouseUp (uitest::mouseAt (grip, { 10.0f, 28.0f + 112.0f }, {}, 1, { 10.0f, 28.0f }));

        hood.addEffect (lvrtest::fx::tape + 1);
        row.toggleMute();
        hood.stepPreset (1);
        hood.undo();
        hood.setGlide (0.3f);
        audio.waitForBlocks (4);
        pumpUntil ([] { return false; }, 40); // the hood's 30 Hz and the processor's 20 Hz timers
        cskl::test::snapshot (*opened);
    }

    audio.waitForBlocks (4);
    pumpUntil ([] { return false; }, 100);
    const auto rack = processor->rackCopy();
    EXPECT_GE (rack.numSlots, 3);
    EXPECT_EQ (hood.shownRack.numSlots, rack.numSlots);

    processor->editorBeingDeleted (opened.get());
    opened.reset();
    EXPECT_TRUE (audio.stopAndCheckFinite());
}
} // namespace
} // namespace lvrtest
