#pragma once

// A seam for forcing two loads into each other: the first write to a slot parameter made on the
// chosen side (the message thread, or any other thread) once armed runs a step of the test there,
// in the middle of the load or push that made it, before that load or push goes on.
#include "ProcessorForTests.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace lvrtest
{
// Waits until `done` holds or `milliseconds` have passed; true when it held. A bound, so that a
// load that never comes fails the test rather than hanging it.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

class PausedWrite final : private juce::AudioProcessorParameter::Listener
{
public:
    enum class On
    {
        messageThread,
        otherThread
    };

    PausedWrite(LauvrinProcessor& p, On where, std::function<void()> step)
        : processor(p), side(where), inTheMiddle(std::move(step))
    {
        for (int k = 0; k < LauvrinProcessor::kSlotParams; ++k)
            slotParameter(processor, k / 4, k % 4).addListener(this);
    }

    ~PausedWrite() override
    {
        for (int k = 0; k < LauvrinProcessor::kSlotParams; ++k)
            slotParameter(processor, k / 4, k % 4).removeListener(this);
    }

    void arm() { armed.store(true); }
    // The step has run (and the write it interrupted has gone on).
    bool ran() const { return done.load(); }
    // The write is held up right now.
    bool holding() const { return holdingNow.load(); }

private:
    void parameterValueChanged(int, float) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread() != (side == On::messageThread))
            return;
        bool expected = true;
        if (!armed.compare_exchange_strong(expected, false))
            return;
        holdingNow.store(true);
        inTheMiddle();
        holdingNow.store(false);
        done.store(true);
    }
    void parameterGestureChanged(int, bool) override {}

    LauvrinProcessor& processor;
    const On side;
    std::function<void()> inTheMiddle;
    std::atomic<bool> armed {false}, holdingNow {false}, done {false};
};
} // namespace lvrtest
