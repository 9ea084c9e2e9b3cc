// A product's settings reach the disk 3 s after a change, not at once: a window being resized
// writes the file once when it comes to rest, not on every step.
#include "common/UserFolders.h"

#include "support/TempHome.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using SettingsSaveDelay = cskl::test::TempHomeTest;

TEST_F (SettingsSaveDelay, AChangeIsWrittenThreeSecondsLater)
{
    const auto options = cskl::settingsOptions ("Brevinox");
    const auto file = cskl::settingsFile (options);
    auto settings = cskl::openSettings (options);

    const auto changed = juce::Time::getMillisecondCounter();
    const auto pumpUntilAfterChange = [changed] (juce::uint32 milliseconds)
    { uitest::pumpFor (std::max (0, (int) (changed + milliseconds - juce::Time::getMillisecondCounter()))); };
    settings->setValue ("windowSize", 1.5);
    EXPECT_FALSE (file.exists()) << "written at once";

    // The message loop runs with its timers, as in a host, up to just before the delay...
    pumpUntilAfterChange (2500);
    EXPECT_FALSE (file.exists()) << "written before the delay";

    // ...and just past it.
    pumpUntilAfterChange (3100);
    ASSERT_TRUE (uitest::runTimersDueNow());
    ASSERT_TRUE (file.existsAsFile()) << "not written after the delay";
    EXPECT_DOUBLE_EQ (cskl::openSettings (options)->getDoubleValue ("windowSize"), 1.5);
}
} // namespace
