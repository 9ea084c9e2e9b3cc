#pragma once

#include "AudioCallbackScope.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace cskl
{
// Loads a host's program choices and restores its states, all on the message thread.
//
// The rule: a program or a state replaces the sound on the message thread, one at a time, where
// the product's window, value trees and listeners live and where the plug-in's edits reach the
// host the ordinary way. A call from any other thread hands the job over and waits until it has
// run, for a second at most, so a host that renders or saves right after its call hears and saves
// what it chose. A call made inside the audio callback (marked by an AudioCallbackScope in the
// block functions) only hands it over: the message thread's next poll, fifty times a second, runs
// it. Of two jobs waiting, the newer runs and the older is dropped.
//
// Two consequences, both matters of order, never of time:
// - A value that anyone sets while a job waits was set after the host's call: it is set again once
//   the job has run, in the order the values came.
// - Some hosts pass a plug-in's edits back to it later (JUCE's VST3 host relays an edit made off
//   its own message thread to the plug-in at its next timer tick, after anything the host set
//   meanwhile). So when a host thread sets a value other than the one a job last told the host,
//   the message thread tells the host that value as soon as the host's call has
//   let go of the parameter; until then the told value coming back is the host's relay of it, and
//   the host's own value is what stays.
//
// No lock of this class is held while the product loads or the host is called, and the audio
// thread only stores atomics. Declare it after everything the loaders touch and after the
// processor's parameters exist: it watches every parameter and stops before they go.
class SoundLoader final : private juce::Timer,
                          private juce::AsyncUpdater,
                          private juce::AudioProcessorParameter::Listener
{
public:
    // `loadProgram` loads program `index` (already checked against the program count);
    // `restoreState` replaces the sound with a state as setStateInformation would.
    SoundLoader (juce::AudioProcessor& processor, std::function<void (int index)> loadProgram,
                 std::function<void (const void* data, int size)> restoreState);
    ~SoundLoader() override;

    // Any thread.
    void chooseProgram (int index);
    void restore (const void* data, int size);

    // The program handed over and not loaded yet, or -1: a host that has just chosen a program
    // reads it back at once, so getCurrentProgram() answers this while it is not -1.
    int programWaiting() const noexcept;

    // Message thread: runs a waiting job now rather than at the next poll.
    void runWaiting();

    // How long a host thread waits for the message thread at most.
    static constexpr int longestWaitMilliseconds = 1000;

    SoundLoader (const SoundLoader&) = delete;
    SoundLoader& operator= (const SoundLoader&) = delete;

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void parameterValueChanged (int index, float value) override;
    void parameterGestureChanged (int, bool) override {}

    // Wakes the message thread and waits until the job numbered `ticket` (or a newer one) has run.
    void awaitMessageThread (juce::uint64 ticket);
    void markDone (juce::uint64 ticket);
    void setAgainValuesSetAfter (juce::uint64 ticket, juce::uint64 taken);
    void tellHostAgain();

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::function<void (int)> loadProgram;
    std::function<void (const void*, int)> restoreState;

    // Hands a number out to every job and every value set while one waits: their order.
    std::atomic<juce::uint64> order { 0 };

    // A waiting program: its ticket in the upper bits, its index + 1 in the lower 16, 0 for none.
    std::atomic<juce::uint64> program { 0 };

    // A waiting state, with its ticket; guarded by `handOver`, which is held only to swap them.
    std::mutex handOver;
    std::unique_ptr<juce::MemoryBlock> state;
    juce::uint64 stateTicket = 0;
    std::atomic<bool> stateWaiting { false };

    // The newest job the message thread has run, for the threads waiting on it.
    std::mutex doneLock;
    std::condition_variable doneSignal;
    juce::uint64 jobsDone = 0;

    struct Watched
    {
        // The last value set by anyone but a job while a job waited, and its place in `order`.
        std::atomic<juce::uint64> setAt { 0 };
        std::atomic<float> value { 0.0f };
        // What the message thread last told the host, and whether a host thread has set this
        // parameter since.
        std::atomic<float> told { 0.0f };
        std::atomic<bool> toldSinceHostSet { false };
        // The message thread is to tell the host the value it set from a thread of its own.
        std::atomic<bool> toTell { false };
        std::atomic<float> hostValue { 0.0f };
    };
    std::unique_ptr<Watched[]> watched;
};
} // namespace cskl
