#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>

namespace cskl
{
// Whether one processor's message-thread callbacks may run: shut while it is being built, open
// from the end of its constructor, shut for good from the start of its destructor.
//
// JUCE cannot wait for a timer or an asynchronous update that the message thread has already
// begun: stopTimer() and cancelPendingUpdate() from another thread return at once. Hosts build and
// destroy processors on threads of their own, so every callback a processor owns holds a Pass
// while it runs, and shutting the gate waits for a Pass held on another thread, that is, only for
// a callback of this processor that is under way, never for the message thread to come round. An
// LV2 host's window thread may itself be the message thread, and may be waiting for the very
// thread that builds or destroys the instance.
//
// Copies share one gate: each callback object keeps one, so it may outlive the processor.
class MessageThreadGate
{
public:
    MessageThreadGate(); // shut, as while building

    class Pass
    {
    public:
        explicit operator bool() const noexcept { return hold.owns_lock(); }

    private:
        friend class MessageThreadGate;
        std::unique_lock<std::recursive_mutex> hold;
    };

    // For a callback about to run: holds the gate while the Pass lives, if it is open. An
    // asynchronous update that finds the processor still being built gives `retry`, which is
    // triggered again once the gate opens, so no update is lost.
    Pass enter() const;
    Pass enter (std::weak_ptr<juce::AsyncUpdater> retry) const;

    // Any thread but the audio thread. Opening only opens a gate that was never shut for good;
    // shutting waits for a Pass held by another thread and is final.
    void open() const;
    void shut() const;
    bool isOpen() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

// Shuts a processor's message-thread callbacks out while it is built and destroyed.
//
// Use: derive from this class FIRST (it is then built before and destroyed after everything else
// in the processor, the juce::AudioProcessor base included), call openToCallbacks() as the last
// statement of the constructor and shutToCallbacks() as the first statement of the destructor.
// Every message-thread callback the processor owns goes through messageThreadGate(): the
// parameter tree's flush (ParameterTreeFlush), timers (GatedTimer), asynchronous updates
// (GatedAsyncUpdater) and the SoundLoader's poll (see common/GatedCallbacks.h).
class MessageThreadGuard
{
protected:
    MessageThreadGuard() = default;
    ~MessageThreadGuard();

    // Any thread but the audio thread.
    void openToCallbacks() noexcept;
    void shutToCallbacks() noexcept;

    const MessageThreadGate& messageThreadGate() const noexcept { return gate; }

public:
    MessageThreadGuard (const MessageThreadGuard&) = delete;
    MessageThreadGuard& operator= (const MessageThreadGuard&) = delete;

private:
    MessageThreadGate gate;
};
} // namespace cskl
