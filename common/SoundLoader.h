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
// Loads a host's program choices and restores its states.
//
// The rule: a program or a state loads on the thread that asked for it, at once, so what the host
// saves, reads or renders right after its call is what it chose, whatever the window's thread is
// doing. Loads never run two at once: a call that finds another load running hands its job to
// that load's thread and waits for it a quarter of a second at most. A choice made inside the audio
// callback (marked by an AudioCallbackScope in the block functions) only hands its job over, with
// atomics: the message thread's next poll, fifty times a second, loads it, and a value anyone sets
// while it waits is set again after it, in the order the values came.
//
// A load sets the parameters and the product's sound and saved state; it touches nothing the
// message thread owns. What the window shows of a load (value trees it watches, listings) is
// brought up to date by `showLoaded`, on the message thread, after the load.
//
// The audio thread only ever touches atomics here. Declare it after everything the loaders touch
// and after the processor's parameters exist: it watches every parameter and stops before they go.
// It may be destroyed on any thread but the audio thread, also while its poll runs.
class SoundLoader final : private juce::AudioProcessorParameter::Listener
{
public:
    // `loadProgram` loads program `index` (already checked against the program count);
    // `restoreState` replaces the sound with a state as setStateInformation would. Both run on any
    // thread but the audio thread, one at a time. `showLoaded` runs on the message thread.
    SoundLoader (juce::AudioProcessor& processor, std::function<void (int index)> loadProgram,
                 std::function<void (const void* data, int size)> restoreState,
                 std::function<void()> showLoaded = {});
    ~SoundLoader() override;

    // Any thread.
    void chooseProgram (int index);
    void restore (const void* data, int size);

    // The program handed over by the audio callback and not loaded yet, or -1: a host that has
    // just chosen a program reads it back at once, so getCurrentProgram() answers this while it is
    // not -1.
    int programWaiting() const noexcept;

    // The product's own writes to its parameters outside a load, for as long as it lives on this
    // thread: never taken for a value set while a job waits.
    class OwnWrites
    {
    public:
        explicit OwnWrites (const SoundLoader& loader) noexcept;
        ~OwnWrites();
        OwnWrites (const OwnWrites&) = delete;
        OwnWrites& operator= (const OwnWrites&) = delete;

    private:
        const SoundLoader* previous;
    };

    // How long a call waits at most for a load running on another thread to run its job too.
    static constexpr int longestWaitMilliseconds = 250;

    SoundLoader (const SoundLoader&) = delete;
    SoundLoader& operator= (const SoundLoader&) = delete;

private:
    struct Poll;
    void parameterValueChanged (int index, float value) override;
    void parameterGestureChanged (int, bool) override {}

    // Runs the waiting jobs unless another thread is running one, then shows them when this is the
    // message thread.
    void runWaiting();
    bool runOne();
    void runUntilDone (juce::uint64 ticket);
    void setAgainValuesSetAfter (juce::uint64 ticket, juce::uint64 taken);

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::function<void (int)> loadProgram;
    std::function<void (const void*, int)> restoreState;
    std::function<void()> showLoaded;

    // Hands a number out to every job and every value set while one waits: their order.
    std::atomic<juce::uint64> order { 0 };

    // A waiting program: its ticket in the upper bits, its index + 1 in the lower 16, 0 for none.
    std::atomic<juce::uint64> program { 0 };

    // A waiting state, with its ticket; guarded by `handOver`, which is held only to swap them.
    std::mutex handOver;
    std::unique_ptr<juce::MemoryBlock> state;
    juce::uint64 stateTicket = 0;
    std::atomic<bool> stateWaiting { false };

    // One thread runs jobs at a time; it holds no lock meanwhile.
    std::atomic<bool> running { false };
    // A load ran off the message thread and the window has not been shown it yet.
    std::atomic<bool> toShow { false };

    // The newest job run, for the calls waiting on it.
    std::mutex doneLock;
    std::condition_variable doneSignal;
    juce::uint64 jobsDone = 0;

    // The message thread's poll; none without a message manager.
    std::unique_ptr<Poll> poll;

    struct Watched
    {
        // The last value set by anyone but a load while a job waited, and its place in `order`.
        std::atomic<juce::uint64> setAt { 0 };
        std::atomic<float> value { 0.0f };
    };
    std::unique_ptr<Watched[]> watched;
};
} // namespace cskl
