/*
 * Keeps a three-phase gate, shared by its copies through one State, that decides whether a
 * callback may run. A callback keeps the lock through its Pass, so shut() blocks until one running
 * on another thread has finished. Updates refused while building are queued, and open() triggers
 * them again.
 */
#include "MessageThreadGuard.h"

#include <mutex>
#include <vector>

namespace cskl
{
struct MessageThreadGate::State
{
    enum class Phase
    {
        building,
        open,
        shut
    };

    // Recursive: a callback that shuts its own processor (a nested call on the message thread)
    // does not wait for itself.
    std::recursive_mutex lock;
    Phase phase = Phase::building;
    std::vector<std::weak_ptr<juce::AsyncUpdater>> retryWhenOpen;
};

MessageThreadGate::MessageThreadGate() : state (std::make_shared<State>()) {}

MessageThreadGate::Pass MessageThreadGate::enter() const
{
    return enter ({});
}

MessageThreadGate::Pass MessageThreadGate::enter (std::weak_ptr<juce::AsyncUpdater> retry) const
{
    Pass pass;
    // Locked before the phase is read, so no other thread can change it while the Pass lives.
    pass.hold = std::unique_lock<std::recursive_mutex> (state->lock);
    if (state->phase == State::Phase::open)
        return pass;
    // An empty pointer counts as expired, so callers of the plain enter() are never queued.
    if (state->phase == State::Phase::building && ! retry.expired())
        state->retryWhenOpen.push_back (std::move (retry));
    // A Pass without the lock tests false, which tells the caller to skip its work.
    pass.hold.unlock();
    return pass;
}

void MessageThreadGate::open() const
{
    std::vector<std::weak_ptr<juce::AsyncUpdater>> retries;
    {
        const std::lock_guard<std::recursive_mutex> hold (state->lock);
        if (state->phase != State::Phase::building)
            return;
        state->phase = State::Phase::open;
        // Swapped out so the triggering below runs with the lock released.
        retries.swap (state->retryWhenOpen);
    }
    for (auto& retry : retries)
        if (const auto update = retry.lock())
            update->triggerAsyncUpdate();
}

void MessageThreadGate::shut() const
{
    const std::lock_guard<std::recursive_mutex> hold (state->lock);
    state->phase = State::Phase::shut;
    // open() ignores a shut gate, so these could never be retried.
    state->retryWhenOpen.clear();
}

bool MessageThreadGate::isOpen() const
{
    const std::lock_guard<std::recursive_mutex> hold (state->lock);
    return state->phase == State::Phase::open;
}

MessageThreadGuard::~MessageThreadGuard()
{
    gate.shut(); // a constructor that threw never opened it
}

void MessageThreadGuard::openToCallbacks() noexcept
{
    gate.open();
}

void MessageThreadGuard::shutToCallbacks() noexcept
{
    gate.shut();
}
} // namespace cskl
