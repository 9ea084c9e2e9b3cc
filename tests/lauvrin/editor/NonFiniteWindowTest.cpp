// What Marquene Lauvrin's window shows while the host leaves NaN or an infinite value in a
// parameter: every text, control and painted pixel is what it shows for the value played.
#include "EditorRig.h"

#include "support/ShownWindow.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace
{
using lvrtest::EditorTest;

TEST_F (EditorTest, NonFiniteValuesShowForEveryParameterWhatTheProductPlays)
{
    cskl::test::OpenInstances<LauvrinProcessor, LauvrinEditor> instances (lvrtest::makeProcessor);
    uitest::pumpFor (100);
    const auto faults = cskl::test::nonFiniteValuesShownAsPlayed (instances.windows());
    EXPECT_TRUE (faults.empty()) << cskl::test::listed (faults);
}
} // namespace
