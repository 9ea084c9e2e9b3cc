// A host closing or opening a project may free and make instances on a worker while its window's
// thread waits for that worker; in LV2, once an instance's window is open, that thread is the
// plug-in's message thread. Here the test's thread is the message thread and dispatches nothing
// while the worker makes an instance, plays a little and frees it: neither may wait for it.
#include "conformance/ProcessorHelpers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace cskl::conformance
{
namespace
{
using Lifecycle = SubjectTest;

// A host expects each within a quarter of a second; a loaded machine (and Wendraxa's large
// buffers, zeroed as it is made) gets eight times that. A step that waits for the message thread
// never ends.
constexpr double longestStepMilliseconds = 2000.0;

TEST_P (Lifecycle, InstancesAreMadeAndFreedOnAWorkerWhileTheMessageThreadWaitsForIt)
{
    // One instance is kept open throughout, as the one whose window a host shows.
    const auto shown = subject().create();
    ASSERT_NE (shown, nullptr);
    shown->prepareToPlay (48000.0, 512);

    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    double slowestMake = 0.0, slowestFree = 0.0;

    std::thread worker ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int round = 0; round < 5; ++round)
        {
            auto start = juce::Time::getMillisecondCounterHiRes();
            auto instance = subject().create();
            slowestMake = std::max (slowestMake, juce::Time::getMillisecondCounterHiRes() - start);
            if (instance == nullptr)
                break;
            instance->prepareToPlay (48000.0, 512);
            for (int block = 0; block < 2; ++block)
            {
                buffer.clear();
                instance->processBlock (buffer, midi);
            }
            // Something for its message-thread callbacks to do as it goes.
            for (auto* parameter : instance->getParameters())
                parameter->setValueNotifyingHost (1.0f - parameter->getValue());
            instance->releaseResources();
            start = juce::Time::getMillisecondCounterHiRes();
            instance.reset();
            slowestFree = std::max (slowestFree, juce::Time::getMillisecondCounterHiRes() - start);
        }
        {
            const std::lock_guard<std::mutex> hold (lock);
            done = true;
        }
        finished.notify_all();
    });

    {
        std::unique_lock<std::mutex> hold (lock);
        EXPECT_TRUE (finished.wait_for (hold, std::chrono::seconds (20), [&] { return done; }))
            << "making or freeing an instance waits for the message thread";
    }
    // Lets a worker that waits for this thread go, so the run goes on.
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            if (done)
                break;
        }
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::yield();
    }
    worker.join();

    EXPECT_LT (slowestMake, longestStepMilliseconds);
    EXPECT_LT (slowestFree, longestStepMilliseconds);
    RecordProperty ("slowest_make_ms", juce::String (slowestMake, 1).toStdString());
    RecordProperty ("slowest_free_ms", juce::String (slowestFree, 1).toStdString());
    shown->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Conformance, Lifecycle, ::testing::ValuesIn (subjectsUnderTest()), printSubject);
} // namespace
} // namespace cskl::conformance
