#pragma once

#include "AudioCallbackScope.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace cskl
{
// Loads a host's program choice, keeping the values the host sets after it.
//
// A choice made on any thread but inside the audio callback loads at once, on the calling thread:
// a host that renders right after choosing (an offline export, a preset restored and played)
// hears the program. Hosts choose programs on threads of their own (JUCE's VST3 wrapper calls
// setCurrentProgram on whichever thread the host sets its program parameter from; on Linux, until
// an editor opens, the plug-in's message thread is one of its own), so the loader must be safe
// beside an open window; two choices never load at the same time.
//
// Two things follow from a load off the message thread:
// - The wrapper reports a parameter change to the host as an edit only on the plug-in's message
//   thread. So the next poll on the message thread tells the listeners of every value the load
//   set again (JUCE's VST3 host shows and saves only values it was told of there).
// - From any other thread a change travels with the next block's output parameter changes, and
//   hosts pass those back to the plug-in's parameters a moment later; JUCE's VST3 host also passes
//   back the values it was told of on the message thread. Such a reflection carries the value
//   the load set, and may land after the host has set that parameter again. So for a short while
//   after the load (until the host has rendered two blocks and 200 ms have passed: a host passes a
//   block's output parameter changes on after the block, JUCE's VST3 host at its next 60 Hz timer
//   tick), a value within a millionth of the loaded one, for a parameter set to another value
//   since, is taken for that reflection, and the other value goes back.
// - JUCE's VST3 host also passes back what the message thread told it, with its next block and at
//   its next timer tick. A load on a host thread in between makes that value stale: until the
//   host has rendered two blocks and 100 ms have passed since it was told, the told value, come
//   back after such a load, is undone and the load's value stays.
//
// A choice made inside the audio callback (marked by audioCallback()) never loads there: loading
// allocates and takes locks. The index waits in an atomic and the message thread's poll (50 times
// a second) loads it. A newer request replaces a waiting one; a state load calls cancel(), so a program asked for
// before the state never lands on top of it. A parameter set while a program waits came after the
// program in the host's order: the program lands under it, and that value, set again after the
// load, is the one that stays. A waiting request dies with this object.
//
// Declare it after everything the loader touches and after the processor's parameters exist, so
// it watches every parameter and stops before they go.
class ProgramChangeDeferral final : private juce::Timer, private juce::AudioProcessorParameter::Listener
{
public:
    // `load` loads program `index` (already checked against the program count); `processor` owns
    // the parameters a host may set around a program choice.
    ProgramChangeDeferral (juce::AudioProcessor& processor, std::function<void (int index)> load);
    ~ProgramChangeDeferral() override;

    // Held by the processor for the whole of each block function: marks the calling thread as
    // inside the audio callback and counts the blocks. No allocation, lock or system call.
    class AudioCallback
    {
    public:
        explicit AudioCallback (ProgramChangeDeferral& owner) noexcept : deferral (owner) {}
        ~AudioCallback() { deferral.blocks.fetch_add (1); }

        AudioCallback (const AudioCallback&) = delete;
        AudioCallback& operator= (const AudioCallback&) = delete;

    private:
        ProgramChangeDeferral& deferral;
        AudioCallbackScope scope;
    };
    [[nodiscard]] AudioCallback audioCallback() noexcept { return AudioCallback (*this); }

    // Any thread. Inside the audio callback only atomic stores (the index waits for the message
    // thread); elsewhere the program has loaded when this returns and a waiting request is gone.
    void request (int index);

    // The program asked for inside the audio callback and not loaded yet, or -1. A host that has
    // just chosen a program reads it back at once: getCurrentProgram() answers this while it is
    // not -1.
    int pending() const noexcept { return waiting.load(); }

    // Any thread: forgets a waiting request (a state load replaces the whole sound).
    void cancel() noexcept { waiting.store (-1); }

    // Message thread: loads a waiting request now rather than at the next poll.
    void loadPending();

    ProgramChangeDeferral (const ProgramChangeDeferral&) = delete;
    ProgramChangeDeferral& operator= (const ProgramChangeDeferral&) = delete;

private:
    void timerCallback() override;

    // Any thread, the audio thread included: notes the order in which parameters are set around a
    // program choice. Atomic operations only, unless a reflection is to be undone.
    void parameterValueChanged (int index, float) override;
    void parameterGestureChanged (int, bool) override {}

    void loadNow (int index);
    void noteWhileWaiting (int index, float value) noexcept;
    bool undoStaleTold (int index, float value);
    // Sets a parameter back after a value passed back, and has the host told of it again.
    void putBack (int index, float value);
    void noteAfterLoad (int index, float value);
    bool echoWindowOpen() const noexcept;
    void announceLoadedValues();

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::function<void (int)> load;
    std::atomic<int> waiting { -1 };
    std::atomic<juce::uint32> blocks { 0 };
    // Two host threads, or a host thread and the message thread, never load at once.
    std::mutex loading;

    struct Watched
    {
        // A program waiting for the message thread --------------------------------------------
        // 0 when not set since the waiting request, else when (from `sets`, counting up), so the
        // values go back in the order they were set.
        std::atomic<juce::uint32> setAt { 0 };
        // The value set: a set that comes while the program loads may be overwritten by the
        // loader before it is read back.
        std::atomic<float> value { 0.0f };
        // Its value when the waiting request came.
        std::atomic<float> atRequest { 0.0f };

        // A program loaded off the message thread ---------------------------------------------
        // What the load set last, and first (a loader may set a value twice, a default and then
        // the program's own): a reflection of either may still come.
        std::atomic<float> loaded { 0.0f };
        std::atomic<float> loadedFirst { 0.0f };
        std::atomic<juce::uint32> loadSerial { 0 };
        std::atomic<bool> reflectionExpected { false };
        // Set to another value since the load: that value, which a reflection must not replace.
        std::atomic<bool> setSinceLoad { false };
        std::atomic<float> setValue { 0.0f };
        // To be told to the listeners again on the message thread.
        std::atomic<bool> toAnnounce { false };
        // What the message thread last told the host, which it passes back with its next block,
        // and whether a load off the message thread has set another value since.
        std::atomic<bool> told { false };
        std::atomic<float> toldValue { 0.0f };
        std::atomic<juce::uint32> toldAtBlock { 0 };
        std::atomic<juce::uint32> toldAtMillisecond { 0 };
        std::atomic<bool> toldAndReplaced { false };
    };
    std::unique_ptr<Watched[]> perParameter;
    std::atomic<juce::uint32> sets { 0 };

    // When the last load off the message thread ended: its reflections are expected until the
    // window has passed.
    std::atomic<juce::uint32> loadBlocks { 0 };
    std::atomic<juce::uint32> loadMilliseconds { 0 };
    std::atomic<bool> anyReflectionExpected { false };
    std::atomic<juce::uint32> loadsOffTheMessageThread { 0 };
    // A block ended while the last load ran: the host may have been sent values the load set
    // before its last ones.
    std::atomic<bool> blockDuringLoad { false };
    std::atomic<bool> anyToAnnounce { false };
};
} // namespace cskl
