// What Brevinox's window shows while the host leaves NaN or an infinite value in a parameter:
// on either page, every text, control and painted pixel is what it shows for the value played.
#include "EditorRig.h"

#include "support/ShownWindow.h"

#include <gtest/gtest.h>

using brevinox_editor_test::EditorTest;

namespace
{
class NonFiniteWindow : public EditorTest, public ::testing::WithParamInterface<float>
{
};

TEST_P (NonFiniteWindow, ShowsForEveryParameterWhatTheProductPlays)
{
    cskl::test::OpenInstances<BrevinoxProcessor, BrevinoxEditor> instances;
    for (auto& each : instances.processors)
        cskl::test::setRealValue (*each, "mode", GetParam());
    uitest::pumpFor (100);
    const auto faults = cskl::test::nonFiniteValuesShownAsPlayed (instances.windows (
        "macro legend", [] (BrevinoxEditor& each) { return each.easyPage.macro.legendValues().joinIntoString (" ; "); }));
    EXPECT_TRUE (faults.empty()) << cskl::test::listed (faults);
}

INSTANTIATE_TEST_SUITE_P (BothPages, NonFiniteWindow, ::testing::Values (0.0f, 1.0f),
                          [] (const auto& test) { return test.param == 0.0f ? std::string ("Easy") : std::string ("Pro"); });
} // namespace
