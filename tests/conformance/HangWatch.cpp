/*
 * Holds a deadline that a second thread sleeps on, and ends the process once it passes. Each
 * report moves the deadline under the mutex that also guards the stop flag. Destruction sets that
 * flag, wakes the thread and joins it.
 */
#include "conformance/HangWatch.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace cskl::conformance
{
HangWatch::HangWatch (int seconds)
    : limit (seconds), deadline (std::chrono::steady_clock::now() + limit), watcher ([this] { watch(); })
{
}

HangWatch::~HangWatch()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        stopping = true;
    }
    wake.notify_one();
    watcher.join();
}

void HangWatch::doing (const juce::String& what)
{
    const std::lock_guard<std::mutex> hold (lock);
    current = what;
    deadline = std::chrono::steady_clock::now() + limit;
}

void HangWatch::watch()
{
    std::unique_lock<std::mutex> hold (lock);
    while (! stopping)
    {
        if (wake.wait_until (hold, deadline, [this] { return stopping; }))
            return;
        // doing() moves the deadline without waking this thread: with a 10 s limit and a report at
        // 7 s, the wait still ends at 10 s, finds 17 s and sleeps again.
        if (std::chrono::steady_clock::now() < deadline)
            continue;

        // Standard output: the checks catch standard error while they run.
        const auto message = "\nFAILED: the message loop did not come back within " + juce::String ((int) limit.count())
                             + " s while " + current + " (a window that never settles)\n";
        [[maybe_unused]] const auto written = ::write (STDOUT_FILENO, message.toRawUTF8(), message.getNumBytesAsUTF8());
        std::_Exit (EXIT_FAILURE);
    }
}
} // namespace cskl::conformance
