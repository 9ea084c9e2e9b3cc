#include "common/SystemOpener.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Waits (a bounded time) for a file that a detached opener makes (complete: it is moved in place).
bool appears (const juce::File& file, int timeoutMs = 10000)
{
    for (int waited = 0; waited < timeoutMs; waited += 10)
    {
        if (file.existsAsFile())
            return true;
        juce::Thread::sleep (10);
    }
    return file.existsAsFile();
}

class SystemOpener : public cskl::test::TempHomeTest
{
protected:
    // A stand-in opener that records its process and session ids, then each argument on its own
    // line, then waits until the test releases it (as a viewer does until the user closes it), then
    // exits with the given code.
    juce::File fakeOpener (int exitCode, const juce::String& name = "fake-open")
    {
        auto script = tempHome.home().getChildFile ("bin").getChildFile (name);
        script.getParentDirectory().createDirectory();
        script.replaceWithText ("#!/bin/sh\nread -r _ _ _ _ _ session _ < /proc/$$/stat\necho \"$$ $session\" > \""
                                    + ids().getFullPathName() + "\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \""
                                    + record().getFullPathName() + ".part\"; done\nmv \"" + record().getFullPathName() + ".part\" \""
                                    + record().getFullPathName() + "\"\nwhile [ ! -e \"" + release().getFullPathName()
                                    + "\" ]; do sleep 0.02; done\ntouch \"" + finished().getFullPathName() + "\"\nexit "
                                    + juce::String (exitCode) + "\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        return script;
    }

    juce::File record() const { return tempHome.home().getChildFile ("opened.txt"); }
    juce::File ids() const { return tempHome.home().getChildFile ("ids.txt"); }
    juce::File release() const { return tempHome.home().getChildFile ("release"); }
    juce::File finished() const { return tempHome.home().getChildFile ("finished"); }

    juce::File document()
    {
        auto file = tempHome.home().getChildFile ("doc.pdf");
        file.replaceWithText ("x");
        return file;
    }

    void SetUp() override
    {
        TempHomeTest::SetUp();
        const char* path = std::getenv ("PATH");
        savedPath = path != nullptr ? path : "";
    }

    void TearDown() override
    {
        release().create(); // never leave a stand-in waiting
        ::setenv ("PATH", savedPath.toRawUTF8(), 1);
        cskl::setOpenerProgramForTesting ({});
        TempHomeTest::TearDown();
    }

    juce::String savedPath;
};

TEST_F (SystemOpener, PassesAHostilePathAsOneUnchangedArgument)
{
    cskl::setOpenerProgramForTesting (fakeOpener (0).getFullPathName());
    release().create();
    auto folder = tempHome.home().getChildFile ("my 'odd' \"folder\" $(touch pwned) `id`;");
    ASSERT_TRUE (folder.createDirectory());
    auto file = folder.getChildFile ("manual $HOME.pdf");
    ASSERT_TRUE (file.replaceWithText ("x"));

    EXPECT_TRUE (cskl::openWithSystem (file));
    ASSERT_TRUE (appears (finished()));
    juce::StringArray lines;
    lines.addLines (record().loadFileAsString().trimEnd());
    ASSERT_EQ (lines.size(), 1);
    EXPECT_EQ (lines[0], file.getFullPathName());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

// Regression: the opener used to wait up to 10 s on the calling thread (the host's message thread)
// for a viewer that xdg-open runs in the foreground, then killed it and reported failure, so the
// save-manual fallback ran although the viewer was open. Now the call returns while the opener
// found first on PATH still runs, and no child of the caller is left behind to reap.
TEST_F (SystemOpener, ReturnsWhileTheOpenerFromThePathStillRuns)
{
    const auto opener = fakeOpener (3, "xdg-open");
    ::setenv ("PATH", (opener.getParentDirectory().getFullPathName() + ":" + savedPath).toRawUTF8(), 1);
    const auto file = document();

    EXPECT_TRUE (cskl::openWithSystem (file));
    EXPECT_FALSE (finished().exists()); // still waiting for the test to release it
    ASSERT_TRUE (appears (record()));
    EXPECT_EQ (record().loadFileAsString().trimEnd(), file.getFullPathName());
    EXPECT_FALSE (finished().exists());

    // Neither the opener nor the child in between (the leader of the opener's session) is ours to
    // wait for: nothing left running or as a zombie. Only these two are asked after, since other
    // code in this process may have children of its own.
    juce::StringArray started;
    started.addTokens (ids().loadFileAsString().trim(), " ", {});
    ASSERT_EQ (started.size(), 2);
    for (const auto& id : started)
    {
        SCOPED_TRACE ("process " + id.toStdString());
        const auto pid = (pid_t) id.getIntValue();
        ASSERT_GT (pid, 1);
        errno = 0;
        EXPECT_EQ (::waitpid (pid, nullptr, WNOHANG), -1);
        EXPECT_EQ (errno, ECHILD);
    }
    EXPECT_NE (started[1].getIntValue(), (int) ::getsid (0)) << "the opener runs in this process's session";
    EXPECT_NE (started[0], started[1]) << "no child in between leads the opener's session";

    release().create();
    EXPECT_TRUE (appears (finished()));
}

// Only a start that fails is a failure: the opener's exit code says nothing about the viewer.
TEST_F (SystemOpener, FailsOnlyWhenNothingCouldBeStarted)
{
    const auto file = document();
    ::setenv ("PATH", tempHome.home().getChildFile ("empty").getFullPathName().toRawUTF8(), 1);
    EXPECT_FALSE (cskl::openWithSystem (file)); // no xdg-open on PATH
    ::setenv ("PATH", savedPath.toRawUTF8(), 1);

    cskl::setOpenerProgramForTesting (tempHome.home().getChildFile ("no-such-opener").getFullPathName());
    EXPECT_FALSE (cskl::openWithSystem (file));

    auto notExecutable = tempHome.home().getChildFile ("not-executable");
    notExecutable.replaceWithText ("#!/bin/sh\n");
    cskl::setOpenerProgramForTesting (notExecutable.getFullPathName());
    EXPECT_FALSE (cskl::openWithSystem (file));

    auto broken = tempHome.home().getChildFile ("broken-interpreter");
    broken.replaceWithText ("#!/no/such/interpreter\n", false, false, "\n");
    broken.setExecutePermission (true);
    cskl::setOpenerProgramForTesting (broken.getFullPathName());
    EXPECT_FALSE (cskl::openWithSystem (file)); // the exec itself fails

    cskl::setOpenerProgramForTesting (fakeOpener (3).getFullPathName());
    release().create();
    EXPECT_FALSE (cskl::openWithSystem (tempHome.home().getChildFile ("missing.pdf")));
    EXPECT_TRUE (cskl::openWithSystem (file));
    EXPECT_TRUE (appears (finished()));
}
} // namespace
