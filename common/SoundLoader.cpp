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

// The loader whose own writes (a load, a value set again, the product's own) this thread makes.
thread_local const SoundLoader* writingOnThisThread = nullptr;
} // namespace

// The poll's timer lives apart from the loader: a loader destroyed off the message thread cannot
// stop a timer callback the message thread has already begun, so the timer is deleted on the
// message thread, after the loader has waited for any poll under way.
struct SoundLoader::Poll final : juce::Timer
{
    void timerCallback() override
    {
        {
            const std::lock_guard<std::mutex> hold (lifetime);
            if (loader == nullptr)
                return;
            polling = true;
        }
        loader->runWaiting();
        {
            const std::lock_guard<std::mutex> hold (lifetime);
            polling = false;
        }
        ended.notify_all();
    }

    std::mutex lifetime;
    std::condition_variable ended;
    SoundLoader* loader = nullptr;
    bool polling = false;
};

SoundLoader::OwnWrites::OwnWrites (const SoundLoader& loader) noexcept : previous (writingOnThisThread)
{
    writingOnThisThread = &loader;
}

SoundLoader::OwnWrites::~OwnWrites()
{
    writingOnThisThread = previous;
}

SoundLoader::SoundLoader (juce::AudioProcessor& processor, std::function<void (int)> programLoader,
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
        poll = std::make_unique<Poll>();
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

    if (! AudioCallbackScope::isActive())
        runUntilDone (ticket);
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
    if (! AudioCallbackScope::isActive())
        runUntilDone (ticket);
}

int SoundLoader::programWaiting() const noexcept
{
    return (int) (program.load() & indexMask) - 1;
}

void SoundLoader::runUntilDone (juce::uint64 ticket)
{
    runWaiting();
    // Another thread was loading: it runs this job too, after its own.
    std::unique_lock<std::mutex> lock (doneLock);
    doneSignal.wait_for (lock, std::chrono::milliseconds (longestWaitMilliseconds), [&] { return jobsDone >= ticket; });
}

void SoundLoader::runWaiting()
{
    while (runOne()) {}
    if (toShow.load() && onMessageThread() && toShow.exchange (false) && showLoaded)
        showLoaded();
}

bool SoundLoader::runOne()
{
    if (program.load() == 0 && ! stateWaiting.load())
        return false;
    bool idle = false;
    if (! running.compare_exchange_strong (idle, true))
        return false;

    // Lets the next thread in however the load ends.
    struct Release
    {
        SoundLoader& loader;
        juce::uint64 ticket = 0;
        ~Release()
        {
            loader.running.store (false);
            {
                const std::lock_guard<std::mutex> lock (loader.doneLock);
                loader.jobsDone = std::max (loader.jobsDone, ticket);
            }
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
    const auto lastRun = [this]
    {
        const std::lock_guard<std::mutex> lock (doneLock);
        return jobsDone;
    }();
    const auto programTicket = (packed >> indexBits) > lastRun ? packed >> indexBits : 0;
    if (waitingStateTicket <= lastRun)
        waitingState.reset();
    if (programTicket == 0 && waitingState == nullptr)
        return true;

    // Values set from here on came while the job ran, not while it waited.
    const auto taken = order.load();
    // The newer of the two replaces the whole sound; the older is dropped.
    release.ticket = std::max (programTicket, waitingStateTicket);
    {
        const OwnWrites own (*this);
        if (waitingState != nullptr && waitingStateTicket > programTicket)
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
    struct Set
    {
        juce::uint64 at;
        int index;
        float value;
    };
    std::vector<Set> later;
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& w = watched[(size_t) i];
        const auto at = w.setAt.load();
        if (at > ticket && at <= taken)
            later.push_back ({ at, i, w.value.load() });
    }
    std::sort (later.begin(), later.end(), [] (const Set& a, const Set& b) { return a.at < b.at; });
    const OwnWrites own (*this);
    for (const auto& set : later)
        parameters[set.index]->setValueNotifyingHost (set.value);
}

void SoundLoader::parameterValueChanged (int index, float value)
{
    // Atomics only: the framework calls this on the audio thread with a host's automation. A NaN
    // changes nothing the product plays, so there is nothing to set again.
    if (writingOnThisThread == this || ! juce::isPositiveAndBelow (index, parameters.size()) || ! std::isfinite (value))
        return;
    if (program.load() == 0 && ! stateWaiting.load())
        return;
    auto& w = watched[(size_t) index];
    w.value.store (value);
    w.setAt.store (++order);
}
} // namespace cskl
