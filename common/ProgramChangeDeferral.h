#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

namespace cskl
{
// Brings a host's program choice to the message thread, keeping the values the host sets after it.
//
// Hosts choose programs on threads of their own: JUCE's VST3 wrapper calls setCurrentProgram on
// whichever thread the host sets its program parameter from, and on Linux, until an editor opens,
// the plug-in's message thread is one of its own, so that is never it. The wrapper reports a
// parameter change to the host as an edit only on the plug-in's message thread; from any other
// thread the change only travels with the next block's output parameter changes, which JUCE's own
// host does not take as the parameter's value, so the host keeps showing (and saving) the old
// values. And loading a program allocates and takes locks, which an audio thread must never do.
// So a request made off the message thread only stores the index in an atomic, and a timer on
// the message thread loads it. A JUCE timer is used rather than an AsyncUpdater: on Linux,
// triggering an update takes the message queue's lock, may grow its array and writes to a
// socket, while the timer only polls.
//
// Order: a newer request replaces a waiting one; a state load calls cancel(), so a program asked
// for before the state never lands on top of it. A parameter the host sets (from a thread of its
// own) while a program waits came after the program in the host's order: the program lands under
// it, and the host's value, set again after the load, is the one that stays (and the one the host
// hears). A waiting request dies with this object.
//
// Declare it after everything the loader touches and after the processor's parameters exist, so
// it watches every parameter and stops before they go.
class ProgramChangeDeferral final : private juce::Timer, private juce::AudioProcessorParameter::Listener
{
public:
    // `load` loads program `index` (already checked against the program count) on the message
    // thread; `processor` owns the parameters a host may set while a program waits.
    ProgramChangeDeferral (juce::AudioProcessor& processor, std::function<void (int index)> load);
    ~ProgramChangeDeferral() override;

    // Any thread. On the message thread (or where there is none) the program loads at once and a
    // waiting request is dropped; elsewhere the index waits for the message thread: atomic stores
    // only, no allocation, lock or system call.
    void request (int index);

    // The program asked for and not loaded yet, or -1. A host that has just chosen a program
    // reads it back at once: getCurrentProgram() answers this while it is not -1.
    int pending() const noexcept { return waiting.load(); }

    // Any thread: forgets a waiting request (a state load replaces the whole sound).
    void cancel() noexcept { waiting.store (-1); }

    // Message thread: loads a waiting request now rather than at the next tick.
    void loadPending();

    ProgramChangeDeferral (const ProgramChangeDeferral&) = delete;
    ProgramChangeDeferral& operator= (const ProgramChangeDeferral&) = delete;

private:
    void timerCallback() override { loadPending(); }

    // Any thread, the audio thread included: notes the order in which the host sets parameters
    // while a program waits. Atomic stores only.
    void parameterValueChanged (int index, float) override;
    void parameterGestureChanged (int, bool) override {}

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::function<void (int)> load;
    std::atomic<int> waiting { -1 };

    struct Watched
    {
        // 0 when the host has not set it since the waiting request, else when (from `sets`,
        // counting up), so the host's values go back in the host's order.
        std::atomic<juce::uint32> setAt { 0 };
        // The value the host set: a set that comes while the program loads may be overwritten by
        // the loader before it is read back.
        std::atomic<float> value { 0.0f };
        // Its value when the waiting request came.
        std::atomic<float> atRequest { 0.0f };
    };
    std::unique_ptr<Watched[]> perParameter;
    std::atomic<juce::uint32> sets { 0 };
};
} // namespace cskl
