#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace cskl
{
// Brings a host's program choice to the message thread.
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
// for before the state never lands on top of it. A waiting request dies with this object.
//
// Declare it after everything the loader touches, so it stops before they go.
class ProgramChangeDeferral final : private juce::Timer
{
public:
    // `load` loads program `index` (already checked against the program count) on the message
    // thread.
    explicit ProgramChangeDeferral (std::function<void (int index)> load);
    ~ProgramChangeDeferral() override;

    // Any thread. On the message thread (or where there is none) the program loads at once and a
    // waiting request is dropped; elsewhere the index waits for the message thread: an atomic
    // store only, no allocation, lock or system call.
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

    std::function<void (int)> load;
    std::atomic<int> waiting { -1 };
};
} // namespace cskl
