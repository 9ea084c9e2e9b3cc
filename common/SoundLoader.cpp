#include "SoundLoader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace cskl
{
namespace
{
// How often the message thread looks for a program chosen inside the audio callback.
constexpr int pollsPerSecond = 50;

constexpr int indexBits = 16;
constexpr juce::uint64 indexMask = (juce::uint64 { 1 } << indexBits) - 1;

// The message thread, or a thread that holds it locked. Without a message manager the caller is
// the only thread there is.
bool onMessageThread() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager();
}

// The loader whose own writes (a load, a value set again, the product's own) this thread makes,
// and whether they are a program's loaded off the message thread, which are told again.
thread_local const SoundLoader* writingOnThisThread = nullptr;
thread_local bool programOffTheMessageThread = false;
} // namespace

// The message thread's side of the loader, apart from it: a loader destroyed off the message
// thread cannot stop a callback that thread has already begun, so this is deleted on the message
// thread, after the loader has waited for any poll under way.
struct SoundLoader::Poll final : juce::Timer, juce::AsyncUpdater
{
    explicit Poll (const MessageThreadGate& g) : gate (g) {}

    void timerCallback() override { handleAsyncUpdate(); }

    void handleAsyncUpdate() override
    {
        ++visits;
        // Nothing while the processor is built or destroyed; a job handed over meanwhile waits
        // for the next poll.
        const auto pass = gate.enter();
        if (! pass)
            return;
        std::unique_lock<std::mutex> hold (lifetime);
        if (loader == nullptr)
            return;
        polling = true;
        hold.unlock();
        loader->runWaiting (Clock::now()); // takes a turn only if it is free
        hold.lock();
        polling = false;
        hold.unlock();
        ended.notify_all();
    }

    const MessageThreadGate gate;
    std::mutex lifetime;
    std::condition_variable ended;
    SoundLoader* loader = nullptr;
    bool polling = false;
    // How often the message thread has come by.
    std::atomic<juce::uint64> visits { 0 };
};

SoundLoader::OwnWrites::OwnWrites (const SoundLoader& loader) noexcept
    : previous (writingOnThisThread), previousProgram (programOffTheMessageThread)
{
    writingOnThisThread = &loader;
    programOffTheMessageThread = false;
}

SoundLoader::OwnWrites::~OwnWrites()
{
    writingOnThisThread = previous;
    programOffTheMessageThread = previousProgram;
}

SoundLoader::Turn::Turn (const SoundLoader& loader)
    : hold (loader.turns), previous (writingOnThisThread), previousProgram (programOffTheMessageThread)
{
    // A job's load that takes a turn of its own keeps the job's marks.
    if (previous != &loader)
    {
        writingOnThisThread = &loader;
        programOffTheMessageThread = false;
    }
}

SoundLoader::Turn::~Turn()
{
    writingOnThisThread = previous;
    programOffTheMessageThread = previousProgram;
}
namespace
{
MessageThreadGate alwaysOpen()
{
    MessageThreadGate gate;
    gate.open();
    return gate;
}
} // namespace

SoundLoader::SoundLoader (juce::AudioProcessor& processor, std::function<void (int)> programLoader,
                          std::function<void (const void*, int)> stateRestorer, std::function<void()> shower)
    : SoundLoader (alwaysOpen(), processor, std::move (programLoader), std::move (stateRestorer), std::move (shower))
{
}

SoundLoader::SoundLoader (const MessageThreadGate& gate, juce::AudioProcessor& processor,
                          std::function<void (int)> programLoader,
                          std::function<void (const void*, int)> stateRestorer, std::function<void()> shower)
    : parameters (processor.getParameters()),
      loadProgram (std::move (programLoader)),
      restoreState (std::move (stateRestorer)),
      showLoaded (std::move (shower)),
      watched (std::make_unique<Watched[]> ((size_t) parameters.size()))
{
    for (auto* parameter : parameters)
        parameter->addListener (this);
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        poll = std::make_unique<Poll> (gate);
        poll->loader = this;
        poll->startTimerHz (pollsPerSecond);
    }
}

SoundLoader::~SoundLoader()
{
    if (poll != nullptr)
    {
        {
            std::unique_lock<std::mutex> hold (poll->lifetime);
            poll->loader = nullptr;
            poll->ended.wait (hold, [this] { return ! poll->polling; });
        }
        poll->stopTimer();
        if (! juce::MessageManager::existsAndIsCurrentThread())
            juce::MessageManager::callAsync ([p = std::shared_ptr<Poll> (poll.release())] {});
    }
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

void SoundLoader::chooseProgram (int index)
{
    jassert (index >= 0 && (juce::uint64) index < indexMask);
    // Atomics only: this may be the audio callback. An older job never replaces a newer one.
    const auto ticket = ++order;
    const auto packed = (ticket << indexBits) | (juce::uint64) (index + 1);
    auto current = program.load();
    while ((current >> indexBits) < ticket && ! program.compare_exchange_weak (current, packed)) {}

    if (AudioCallbackScope::isActive())
        return;
    // A program's values reach the host as edits, which a format wrapper passes on at once only
    // from the message thread: that thread loads it if it gets to it within the bound.
    // A message thread that let the last such wait run out and has not come by since is waiting
    // for something (a host's window thread for the worker that calls): the program loads here at
    // once, and the message thread tells the host of it when it comes back.
    if (! onMessageThread() && poll != nullptr)
    {
        poll->triggerAsyncUpdate();
        const auto visits = poll->visits.load();
        if (visits != visitsAtLastMiss.load())
        {
            if (awaitDone (ticket, boundFromNow()))
                return;
            visitsAtLastMiss.store (visits);
        }
    }
    // Else this thread loads it, and a wrapper passes its values on to the host only with the next
    // block, after any value the host sets before it (the order the README names as not served).
    const auto until = boundFromNow();
    runWaiting (until);
    awaitDone (ticket, until);
}

void SoundLoader::restore (const void* data, int size)
{
    // A blob the host gives no bytes for is an empty one.
    auto copy = std::make_unique<juce::MemoryBlock> (data, data != nullptr ? (size_t) std::max (0, size) : 0);
    const auto ticket = ++order;
    {
        const std::lock_guard<std::mutex> swap (handOver);
        if (stateTicket < ticket)
        {
            state = std::move (copy);
            stateTicket = ticket;
            stateWaiting.store (true);
        }
    }
    if (AudioCallbackScope::isActive())
        return;
    const auto until = boundFromNow();
    runWaiting (until);
    awaitDone (ticket, until);
}

int SoundLoader::programWaiting() const noexcept
{
    return (int) (program.load() & indexMask) - 1;
}

SoundLoader::Deadline SoundLoader::boundFromNow()
{
    return Clock::now() + std::chrono::milliseconds (longestWaitMilliseconds);
}

bool SoundLoader::awaitDone (juce::uint64 ticket, Deadline until)
{
    std::unique_lock<std::mutex> lock (doneLock);
    return doneSignal.wait_until (lock, until, [&] { return jobsDone >= ticket; });
}

void SoundLoader::runWaiting (Deadline until)
{
    while (runOne (until)) {}
    if (! onMessageThread())
        return;
    {
        // The window is shown one load whole, not one that another thread is halfway through; one
        // still loading leaves it for the next poll.
        const std::unique_lock<TurnLock> turn (turns, until);
        if (turn.owns_lock() && toShow.exchange (false) && showLoaded)
            showLoaded();
    }
    const OwnWrites own (*this);
    for (int i = 0; i < parameters.size(); ++i)
        if (watched[(size_t) i].toTell.exchange (false))
            parameters[i]->sendValueChangedMessageToListeners (parameters[i]->getValue());
}

bool SoundLoader::runOne (Deadline until)
{
    if (program.load() == 0 && ! stateWaiting.load())
        return false;
    // Waits for a load of another thread, or of the window, to end before taking the job, within
    // the bound: a load that waits for something this thread holds (a host's lock, taken as the
    // load tells it of an edit) must not wait for it in turn. The job is then left waiting, for
    // that load's thread or the next poll.
    const std::unique_lock<TurnLock> turn (turns, until);
    bool idle = false;
    if (! turn.owns_lock() || ! running.compare_exchange_strong (idle, true))
        return false;

    // Lets the next thread in, and the calls waiting for this job go, however the load ends.
    struct Release
    {
        SoundLoader& loader;
        juce::uint64 ticket = 0;
        ~Release()
        {
            loader.running.store (false);
            std::unique_lock<std::mutex> lock (loader.doneLock);
            loader.jobsDone = std::max (loader.jobsDone, ticket);
            lock.unlock();
            loader.doneSignal.notify_all();
        }
    } release { *this };

    const auto packed = program.exchange (0);
    std::unique_ptr<juce::MemoryBlock> waitingState;
    juce::uint64 waitingStateTicket = 0;
    if (stateWaiting.exchange (false))
    {
        const std::lock_guard<std::mutex> swap (handOver);
        waitingState = std::move (state);
        waitingStateTicket = stateTicket;
    }
    // A job handed over late, after a newer one ran, is dropped.
    std::unique_lock<std::mutex> done (doneLock);
    const auto lastRun = jobsDone;
    done.unlock();
    const auto programTicket = (packed >> indexBits) > lastRun ? packed >> indexBits : 0;
    if (waitingStateTicket <= lastRun)
        waitingState.reset();
    if (programTicket == 0 && waitingState == nullptr)
        return true;

    // Values set from here on came while the job ran, not while it waited. The newer of the two
    // jobs replaces the whole sound; the older is dropped.
    const auto taken = order.load();
    release.ticket = std::max (programTicket, waitingStateTicket);
    {
        const OwnWrites own (*this);
        const bool aState = waitingState != nullptr && waitingStateTicket > programTicket;
        programOffTheMessageThread = ! aState && ! onMessageThread();
        if (aState)
            restoreState (waitingState->getData(), (int) waitingState->getSize());
        else
            loadProgram ((int) (packed & indexMask) - 1);
    }
    setAgainValuesSetAfter (release.ticket, taken);
    toShow.store (true);
    return true;
}

void SoundLoader::setAgainValuesSetAfter (juce::uint64 ticket, juce::uint64 taken)
{
    std::vector<std::pair<juce::uint64, int>> later; // when each was set, and which
    for (int i = 0; i < parameters.size(); ++i)
        if (const auto at = watched[(size_t) i].setAt.load(); at > ticket && at <= taken)
            later.emplace_back (at, i);
    std::sort (later.begin(), later.end());
    const OwnWrites own (*this);
    for (const auto& [at, index] : later)
        parameters[index]->setValueNotifyingHost (watched[(size_t) index].value.load());
}

void SoundLoader::parameterValueChanged (int index, float value)
{
    // Atomics only: the framework calls this on the audio thread with a host's automation.
    if (! juce::isPositiveAndBelow (index, parameters.size()))
        return;
    auto& w = watched[(size_t) index];
    if (writingOnThisThread == this)
    {
        if (programOffTheMessageThread)
            w.toTell.store (true);
        return;
    }
    // Anyone else's value is newer than the program's, and theirs to tell. A NaN changes nothing
    // the product plays, so there is nothing to set again.
    w.toTell.store (false);
    if (! std::isfinite (value) || (program.load() == 0 && ! stateWaiting.load()))
        return;
    w.value.store (value);
    w.setAt.store (++order);
}
} // namespace cskl
