#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace cskl::conformance
{
// Ends the run when the message loop stops coming back. A window whose updates never settle (each
// one posts the next) keeps the thread that dispatches them inside one dispatch for ever, so no
// bounded pump can return to report it: this watch, on a thread of its own, prints what was going
// on and ends the process with a failure once `seconds` pass without the next step being reported.
class HangWatch
{
public:
    explicit HangWatch (int seconds);
    ~HangWatch();

    // What the message thread does next; the time starts again.
    void doing (const juce::String& what);

private:
    void watch();

    const std::chrono::seconds limit;
    std::mutex lock;
    std::condition_variable wake;
    std::chrono::steady_clock::time_point deadline;
    juce::String current;
    bool stopping = false;
    std::thread watcher;
};
} // namespace cskl::conformance
