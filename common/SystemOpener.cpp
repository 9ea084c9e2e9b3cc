#include "common/SystemOpener.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace cskl
{
namespace
{
juce::String& openerOverride()
{
    static juce::String program;
    return program;
}

// Starts program with exactly one argument (no shell, searched on PATH when it has no slash) and
// waits for it; true only for a normal exit with status 0 within the timeout.
bool runAndWait (const juce::String& program, const juce::String& argument, int timeoutMs)
{
    const std::string programText = program.toStdString();
    const std::string argumentText = argument.toStdString();
    char* argv[] = { const_cast<char*> (programText.c_str()), const_cast<char*> (argumentText.c_str()), nullptr };

    pid_t pid = 0;
    if (::posix_spawnp (&pid, programText.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;

    int status = 0;
    for (int waited = 0;; waited += 10)
    {
        const pid_t done = ::waitpid (pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED (status) && WEXITSTATUS (status) == 0;
        if (done < 0 && errno != EINTR)
            return false;
        if (waited >= timeoutMs)
        {
            ::kill (pid, SIGTERM);
            ::waitpid (pid, &status, 0);
            return false;
        }
        ::usleep (10000);
    }
}
} // namespace

void setOpenerProgramForTesting (const juce::String& programPath) { openerOverride() = programPath; }

bool openWithSystem (const juce::File& file, int timeoutMs)
{
    if (! file.exists())
        return false;
#if JUCE_MAC
    const juce::String program = openerOverride().isNotEmpty() ? openerOverride() : juce::String ("/usr/bin/open");
#else
    const juce::String program = openerOverride().isNotEmpty() ? openerOverride() : juce::String ("xdg-open");
#endif
    return runAndWait (program, file.getFullPathName(), timeoutMs);
}
} // namespace cskl
