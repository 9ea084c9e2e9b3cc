// What Wendraxa's window shows while the host leaves NaN or an infinite value in a parameter:
// with the hood open and closed, every text, control and painted pixel is what it shows for the
// value played.
#include "EditorRig.h"

#include "support/ShownWindow.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using wnd::test::EditorTest;

class NonFiniteWindow : public EditorTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P (NonFiniteWindow, ShowsForEveryParameterWhatTheProductPlays)
{
    // Prepared as the fixture's own processor is.
    cskl::test::OpenInstances<WendraxaProcessor, WendraxaEditor> instances ([]
    {
        auto processor = wnd::test::makeProcessor();
        processor->prepareToPlay (48000.0, 512);
        return processor;
    });
    for (auto& each : instances.editors)
        each->setHoodOpen (GetParam());
    uitest::pumpFor (100);
    const auto faults = cskl::test::nonFiniteValuesShownAsPlayed (
        instances.windows ("status line", [] (WendraxaEditor& each) { return each.statusText(); }));
    EXPECT_TRUE (faults.empty()) << cskl::test::listed (faults);
}

INSTANTIATE_TEST_SUITE_P (HoodOpenAndClosed, NonFiniteWindow, ::testing::Bool(),
                          [] (const auto& test) { return test.param ? std::string ("HoodOpen") : std::string ("HoodClosed"); });

// Regression: with a NaN left in "memory" the status line read "memory 0.0 / 0 s" while the
// memory slider showed the 30 s the product plays.
TEST_F (EditorTest, AHostsNaNMemoryReadsInTheStatusLineAsTheMemoryPlayed)
{
    editor->setHoodOpen (true);
    auto* memory = processor().parameters.getParameter ("memory");
    memory->setValueNotifyingHost (memory->convertTo0to1 (30.0f));
    uitest::pumpFor (100);
    const auto played = editor->statusText();
    ASSERT_TRUE (played.startsWith ("memory ")) << played;
    ASSERT_TRUE (played.contains ("/ 30 s")) << played;

    memory->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    uitest::pumpFor (100);
    EXPECT_EQ (editor->statusText(), played);
    EXPECT_EQ (editor->memorySlider.slider.getValue(), 30.0);
}
} // namespace
