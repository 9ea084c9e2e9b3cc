// What Dravenne's window shows while the host leaves NaN or an infinite value in a parameter:
// every text, control and painted pixel is what it shows for the value played.
#include "dravenne/PluginEditor.h"
#include "support/ShownWindow.h"
#include "support/TempHome.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace
{
using DravenneWindow = cskl::test::TempHomeTest;

TEST_F (DravenneWindow, NonFiniteValuesShowForEveryParameterWhatTheProductPlays)
{
    cskl::test::OpenInstances<DravenneProcessor, DravenneEditor> instances;
    uitest::pumpFor (100);
    cskl::test::NonFiniteWindowOptions options;
    options.settleMilliseconds = 200; // the preset name and its modified mark follow every fourth 30 Hz tick
    const auto faults = cskl::test::nonFiniteValuesShownAsPlayed (instances.windows(), options);
    EXPECT_TRUE (faults.empty()) << cskl::test::listed (faults);
}
} // namespace
