#pragma once

#include "AudioCallbackScope.h"
#include "TurnLock.h"
#include "MessageThreadGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace cskl
{
// Loads a host's program choices and restores its states, one at a time, and returns with the
// job loaded, so what a host saves, reads or renders right after its call is what it chose,
// whatever the window's thread is doing.
// - A state loads on the thread that restores it.
// - A program chosen off the message thread loads there if that thread gets to it within the
//   bound (a format wrapper passes a program's values on to the host as edits at once only from
//   the message thread), else on the calling thread. Once the message thread has let such a wait
//   run out and has not polled since (a host's window thread waiting for its worker through a run
//   of programs), the next choices load on the calling thread at once.
// - A call that finds another load running waits for it, as long at most.
// - A choice inside the audio callback (an AudioCallbackScope) is only handed over, with atomics:
//   the message thread's next poll loads it, and a value set while it waits is set again after it.
// A load sets the parameters, the product's sound and its saved state, and nothing the message
// thread owns: `showLoaded` brings the window up to date there afterwards, and a program loaded
// elsewhere is told to the host again from there, each value that nobody has set since.
//
// The audio thread only touches atomics here. Declare it after everything the loaders touch and
// after the parameters exist. It may be destroyed on any thread but the audio thread.
class SoundLoader final : private juce::AudioProcessorParameter::Listener
{
public:
    // `loadProgram` loads program `index` (already checked against the program count);
    // `restoreState` replaces the sound with a state as setStateInformation would. Both run on any
    // thread but the audio thread, one at a time. `showLoaded` runs on the message thread. The
    // message thread's poll runs only while `gate` (the processor's) is open.
    SoundLoader (const MessageThreadGate& gate, juce::AudioProcessor& processor,
                 std::function<void (int index)> loadProgram,
                 std::function<void (const void* data, int size)> restoreState,
                 std::function<void()> showLoaded = {});
    // With a gate that is always open.
    SoundLoader (juce::AudioProcessor& processor, std::function<void (int index)> loadProgram,
                 std::function<void (const void* data, int size)> restoreState,
                 std::function<void()> showLoaded = {});
    ~SoundLoader() override;

    // Any thread.
    void chooseProgram (int index);
    void restore (const void* data, int size);

    // The program handed over and not loaded yet, or -1: getCurrentProgram() answers this while it
    // is not -1, as a host reads back at once the program it chose.
    int programWaiting() const noexcept;

    // Marks the product's own writes to its parameters outside a load, on this thread, for as long
    // as it lives: never taken for a value set while a job waits.
    class OwnWrites
    {
    public:
        explicit OwnWrites (const SoundLoader& loader) noexcept;
        ~OwnWrites();
        OwnWrites (const OwnWrites&) = delete;
        OwnWrites& operator= (const OwnWrites&) = delete;

    private:
        const SoundLoader* previous;
        bool previousProgram;
    };

    // Loads take turns, whichever thread runs them: every job this loader runs, and each of the
    // product's own loads (the window's presets, A/B, undo and redo, randomising, and the
    // processor's timed writes to its parameters) holds one from before it reads what it replaces
    // until the sound, its name and its parameters are all in. A thread may take another while it
    // holds one (a window load that chooses a program). Never on the audio thread.
    // What a turn's holder writes is the product's own (as under OwnWrites): a host's job waiting
    // for the turn replaces the whole sound after it, none of it set again over the job.
    class Turn
    {
    public:
        explicit Turn (const SoundLoader& loader);
        ~Turn();
        Turn (const Turn&) = delete;
        Turn& operator= (const Turn&) = delete;

    private:
        std::lock_guard<TurnLock> hold;
        const SoundLoader* previous;
        bool previousProgram;
    };

    // How long a call waits at most for the message thread, and for a load on another thread.
    static constexpr int longestWaitMilliseconds = 100;

    SoundLoader (const SoundLoader&) = delete;
    SoundLoader& operator= (const SoundLoader&) = delete;

private:
    struct Poll;
    void parameterValueChanged (int index, float value) override;
    void parameterGestureChanged (int, bool) override {}

    // Runs the waiting jobs unless another thread runs one; then, on the message thread, shows
    // them and tells the host.
    using Clock = std::chrono::steady_clock;
    using Deadline = Clock::time_point;
    static Deadline boundFromNow();
    void runWaiting (Deadline until);
    bool runOne (Deadline until);
    bool awaitDone (juce::uint64 ticket, Deadline until);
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

    // Whose turn it is to load (see Turn).
    mutable TurnLock turns;

    // A job is running (set only by a thread holding a turn, so only a job that loads another on
    // its own thread finds it set); `toShow`: the window has not seen a load.
    std::atomic<bool> running { false }, toShow { false };

    // The newest job run, for the calls waiting for it.
    std::mutex doneLock;
    std::condition_variable doneSignal;
    juce::uint64 jobsDone = 0;

    // The message thread's poll; none without a message manager.
    std::unique_ptr<Poll> poll;
    // How often the poll had come by when a call last waited for it in vain; none at first.
    std::atomic<juce::uint64> visitsAtLastMiss { ~juce::uint64 { 0 } };

    struct Watched
    {
        // The last value set by anyone but a load while a job waited, and its place in `order`.
        std::atomic<juce::uint64> setAt { 0 };
        std::atomic<float> value { 0.0f };
        // A program loaded off the message thread set it, and nobody has since.
        std::atomic<bool> toTell { false };
    };
    std::unique_ptr<Watched[]> watched;
};
} // namespace cskl
