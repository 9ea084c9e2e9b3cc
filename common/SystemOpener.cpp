#include "common/SystemOpener.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__linux__)
 #include <linux/close_range.h>
#endif

namespace cskl
{
namespace
{
juce::String& openerOverride()
{
    static juce::String program;
    return program;
}

bool isExecutableFile (const std::string& path)
{
    struct stat info {};
    return ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && ::access (path.c_str(), X_OK) == 0;
}

// The program's full path: as given when it holds a slash, else the first executable of that name
// on PATH. Empty when there is none, so a missing opener is known before anything is started.
std::string findProgram (const juce::String& program)
{
    if (program.containsChar ('/'))
        return isExecutableFile (program.toStdString()) ? program.toStdString() : std::string();

    const char* path = std::getenv ("PATH");
    juce::StringArray folders;
    folders.addTokens (path != nullptr ? juce::String (path) : juce::String ("/usr/local/bin:/usr/bin:/bin"), ":", {});
    for (const auto& folder : folders)
    {
        if (folder.isEmpty())
            continue;
        const auto candidate = (folder + "/" + program).toStdString();
        if (isExecutableFile (candidate))
            return candidate;
    }
    return {};
}

ssize_t readRetrying (int fd, void* data, size_t size)
{
    ssize_t n = 0;
    do
        n = ::read (fd, data, size);
    while (n < 0 && errno == EINTR);
    return n;
}

// Starts program with exactly one argument, without a shell, as a grandchild in a session of its
// own: the child in between exits as soon as the grandchild is forked, so it is reaped at once and
// the viewer belongs to the system from then on. A pipe closed on exec tells whether the exec
// worked; only async-signal-safe calls run between fork and exec.
bool startDetached (const std::string& program, const std::string& argument)
{
    int pipe[2];
#if defined(__linux__)
    if (::pipe2 (pipe, O_CLOEXEC) != 0)
        return false;
#else
    if (::pipe (pipe) != 0)
        return false;
    ::fcntl (pipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl (pipe[1], F_SETFD, FD_CLOEXEC);
#endif

    char* argv[] = { const_cast<char*> (program.c_str()), const_cast<char*> (argument.c_str()), nullptr };

    const pid_t child = ::fork();
    if (child < 0)
    {
        ::close (pipe[0]);
        ::close (pipe[1]);
        return false;
    }

    if (child == 0)
    {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild > 0)
            ::_exit (0);
        if (grandchild == 0)
        {
            sigset_t none;
            sigemptyset (&none);
            ::sigprocmask (SIG_SETMASK, &none, nullptr);
#if defined(__linux__) && defined(CLOSE_RANGE_CLOEXEC)
            ::close_range (3, ~0u, CLOSE_RANGE_CLOEXEC); // the host's files stay the host's
#endif
            ::execv (program.c_str(), argv);
        }
        const int error = errno; // the exec or the fork failed
        [[maybe_unused]] const auto written = ::write (pipe[1], &error, sizeof (error));
        ::_exit (127);
    }

    ::close (pipe[1]);
    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    int error = 0;
    const auto n = readRetrying (pipe[0], &error, sizeof (error)); // 0: closed by the exec
    ::close (pipe[0]);
    return n == 0 && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace

void setOpenerProgramForTesting (const juce::String& programPath) { openerOverride() = programPath; }

bool openWithSystem (const juce::File& file)
{
    if (! file.exists())
        return false;
#if JUCE_MAC
    const juce::String program = openerOverride().isNotEmpty() ? openerOverride() : juce::String ("/usr/bin/open");
#else
    const juce::String program = openerOverride().isNotEmpty() ? openerOverride() : juce::String ("xdg-open");
#endif
    const auto found = findProgram (program);
    return ! found.empty() && startDetached (found, file.getFullPathName().toStdString());
}
} // namespace cskl
