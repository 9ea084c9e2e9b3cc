/*
 * Redirects the opener either to a generated shell script that appends its first argument to a
 * record file, or to a PATH without programs. The destructor undoes both, and opened() polls the
 * record.
 */
#include "support/StandInOpener.h"

#include "common/SystemOpener.h"

#include <cstdlib>

namespace cskl::test
{
StandInOpener::StandInOpener (const juce::File& f) : folder (f) {}

StandInOpener::~StandInOpener()
{
    cskl::setOpenerProgramForTesting ({});
    if (savedPath.isNotEmpty())
        ::setenv ("PATH", savedPath.toRawUTF8(), 1);
}

void StandInOpener::useRecorder (int exitCode)
{
    auto script = folder.getChildFile ("fake-open");
    script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + record().getFullPathName() + "\"\nexit "
                                + juce::String (exitCode) + "\n",
                            false, false, "\n");
    script.setExecutePermission (true);
    cskl::setOpenerProgramForTesting (script.getFullPathName());
}

void StandInOpener::useNone()
{
    cskl::setOpenerProgramForTesting ({});
    // Only the first call saves PATH; a second one would otherwise save the replacement, and the
    // destructor would restore that.
    if (const char* path = std::getenv ("PATH"); path != nullptr && savedPath.isEmpty())
        savedPath = path;
    ::setenv ("PATH", folder.getChildFile ("no-programs").getFullPathName().toRawUTF8(), 1);
}

juce::StringArray StandInOpener::opened (int expected) const
{
    juce::StringArray lines;
    // The whole record is read again every 10 ms. After the time limit the lines found so far are
    // returned, so callers must check how many they got.
    for (int waited = 0;; waited += 10)
    {
        lines.clearQuick();
        lines.addLines (record().loadFileAsString().trimEnd());
        lines.removeEmptyStrings();
        if (lines.size() >= expected || waited >= 10000)
            return lines;
        juce::Thread::sleep (10);
    }
}
} // namespace cskl::test
