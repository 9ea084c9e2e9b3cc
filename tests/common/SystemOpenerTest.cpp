#include "common/SystemOpener.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
class SystemOpener : public cskl::test::TempHomeTest
{
protected:
    // A stand-in opener that records each argument on its own line and exits with the given code.
    juce::File fakeOpener (int exitCode)
    {
        auto script = tempHome.home().getChildFile ("fake-open");
        script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + record().getFullPathName()
                                + "\"; done\nexit " + juce::String (exitCode) + "\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        return script;
    }

    juce::File record() const { return tempHome.home().getChildFile ("opened.txt"); }

    void TearDown() override { cskl::setOpenerProgramForTesting ({}); }
};

TEST_F (SystemOpener, PassesAHostilePathAsOneUnchangedArgument)
{
    cskl::setOpenerProgramForTesting (fakeOpener (0).getFullPathName());
    auto folder = tempHome.home().getChildFile ("my 'odd' \"folder\" $(touch pwned) `id`;");
    ASSERT_TRUE (folder.createDirectory());
    auto file = folder.getChildFile ("manual $HOME.pdf");
    ASSERT_TRUE (file.replaceWithText ("x"));

    EXPECT_TRUE (cskl::openWithSystem (file));
    juce::StringArray lines;
    lines.addLines (record().loadFileAsString().trimEnd());
    ASSERT_EQ (lines.size(), 1);
    EXPECT_EQ (lines[0], file.getFullPathName());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

TEST_F (SystemOpener, ReportsFailureWhenTheOpenerFailsOrIsMissing)
{
    auto file = tempHome.home().getChildFile ("doc.pdf");
    file.replaceWithText ("x");

    cskl::setOpenerProgramForTesting (fakeOpener (3).getFullPathName());
    EXPECT_FALSE (cskl::openWithSystem (file));

    cskl::setOpenerProgramForTesting (tempHome.home().getChildFile ("no-such-opener").getFullPathName());
    EXPECT_FALSE (cskl::openWithSystem (file));

    cskl::setOpenerProgramForTesting (fakeOpener (0).getFullPathName());
    EXPECT_FALSE (cskl::openWithSystem (tempHome.home().getChildFile ("missing.pdf")));
}
} // namespace
