/*
 * Times a call made on a second thread, with the message thread either dispatching or blocked in
 * join. A call that waits for a message to be handled can finish only in the first case.
 */
#include "support/HostThread.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace cskl::test
{
double onAHostThread (const std::function<void()>& call)
{
    std::atomic<bool> returned { false };
    std::atomic<double> took { 0.0 };
    std::thread host ([&]
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        call();
        took = juce::Time::getMillisecondCounterHiRes() - start;
        returned = true;
    });
    // Passing true makes the dispatch return when the queue is empty, so the loop gets to see that
    // the call has returned.
    while (! returned.load())
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::yield();
    host.join();
    return took.load();
}

double onAWorkerWhileTheMessageThreadWaits (const std::function<void()>& call)
{
    double took = 0.0;
    std::thread worker ([&]
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        call();
        took = juce::Time::getMillisecondCounterHiRes() - start;
    });
    // The join also makes the plain double written by the worker visible here.
    worker.join();
    return took;
}
} // namespace cskl::test
