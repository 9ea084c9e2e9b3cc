#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace cskl::test
{
// Holds the host's thread inside its load, right after it has set one parameter, until the
// window's load has returned. Loads that take turns keep the window's load waiting for the host's
// meanwhile, so there the pause runs out: long enough for a window load that does not wait to run
// many times over on a loaded machine. Every wait is bounded, so a fault fails rather than hangs.
class PauseInsideTheHostsLoad final : private juce::AudioProcessorParameter::Listener
{
public:
    static constexpr auto pause = std::chrono::milliseconds (1000);
    static constexpr auto longestStart = std::chrono::seconds (10);

    explicit PauseInsideTheHostsLoad (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~PauseInsideTheHostsLoad() override { parameter.removeListener (this); }

    // On the host's thread, before its load: that thread's next change of the parameter pauses it.
    void pauseThisThread()
    {
        const std::lock_guard<std::mutex> hold (lock);
        host = std::this_thread::get_id();
    }

    // Message thread: false when the host's thread never got there.
    bool awaitPaused()
    {
        std::unique_lock<std::mutex> hold (lock);
        return signal.wait_for (hold, longestStart, [this] { return paused; });
    }

    void windowLoadReturned()
    {
        const std::lock_guard<std::mutex> hold (lock);
        windowDone = true;
        signal.notify_all();
    }

private:
    void parameterValueChanged (int, float) override
    {
        std::unique_lock<std::mutex> hold (lock);
        if (std::this_thread::get_id() != host || paused)
            return;
        paused = true;
        signal.notify_all();
        signal.wait_for (hold, pause, [this] { return windowDone; });
    }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    std::mutex lock;
    std::condition_variable signal;
    std::thread::id host;
    bool paused = false, windowDone = false;
};
} // namespace cskl::test
