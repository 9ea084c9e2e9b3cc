// What Pellonar's window shows while the host leaves NaN or an infinite value in a parameter:
// every text, control and painted pixel is what it shows for the value played.
#include "EditorRig.h"

#include "support/ShownWindow.h"

#include <gtest/gtest.h>

namespace
{
using plntest::EditorTest;

TEST_F (EditorTest, NonFiniteValuesShowForEveryParameterWhatTheProductPlays)
{
    cskl::test::OpenInstances<PellonarProcessor, PellonarEditor> instances (plntest::makeProcessor);
    uitest::pumpFor (100);
    cskl::test::NonFiniteWindowOptions options;
    options.settleMilliseconds = 110; // the window polls at 20 Hz
    const auto faults = cskl::test::nonFiniteValuesShownAsPlayed (instances.windows(), options);
    EXPECT_TRUE (faults.empty()) << cskl::test::listed (faults);
}
} // namespace
