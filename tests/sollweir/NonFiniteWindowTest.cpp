// What Sollweir's window shows while the host leaves NaN or an infinite value in a parameter:
// every text, control and painted pixel is what it shows for the value played.
#include "sollweir/PluginEditor.h"
#include "sollweir/PluginProcessor.h"
#include "support/ShownWindow.h"
#include "support/TempHome.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace
{
using SollweirNonFiniteWindow = cskl::test::TempHomeTest;

TEST_F (SollweirNonFiniteWindow, ShowsForEveryParameterWhatTheProductPlays)
{
    cskl::test::OpenInstances<SollweirProcessor, SollweirEditor> instances;
    uitest::pumpFor (100);
    const auto faults = cskl::test::nonFiniteValuesShownAsPlayed (instances.windows());
    EXPECT_TRUE (faults.empty()) << cskl::test::listed (faults);
}
} // namespace
