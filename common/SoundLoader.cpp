#include "SoundLoader.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace cskl
{
namespace
{
// How often the message thread looks for a program chosen inside the audio callback.
constexpr int pollsPerSecond = 50;

constexpr int indexBits = 16;
constexpr juce::uint64 indexMask = (juce::uint64 { 1 } << indexBits) - 1;

// The message thread, or a thread that holds it locked. No mutex (isThisTheMessageThread takes
// one, and the listener runs on the audio thread too). Without a message manager the caller is the
// only thread there is.
bool onMessageThread() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager();
}

// The loader whose own writes (a job, a value set again, a value told again) this thread is
// making, so that its listener tells them from everybody else's.
thread_local const SoundLoader* writingOnThisThread = nullptr;
// Whether that write tells the host again a value it set itself.
thread_local bool tellingOnThisThread = false;

class OwnWrites
{
public:
    OwnWrites (const SoundLoader& loader, bool telling) noexcept
        : previous (writingOnThisThread), previousTelling (tellingOnThisThread)
    {
        writingOnThisThread = &loader;
        tellingOnThisThread = telling;
    }
    ~OwnWrites()
    {
        writingOnThisThread = previous;
        tellingOnThisThread = previousTelling;
    }

private:
    const SoundLoader* previous;
    bool previousTelling;
};
} // namespace

SoundLoader::SoundLoader (juce::AudioProcessor& processor, std::function<void (int)> programLoader,
                          std::function<void (const void*, int)> stateRestorer)
    : parameters (processor.getParameters()),
      loadProgram (std::move (programLoader)),
      restoreState (std::move (stateRestorer)),
      watched (std::make_unique<Watched[]> ((size_t) parameters.size()))
{
    for (int i = 0; i < parameters.size(); ++i)
    {
        watched[(size_t) i].told.store (parameters[i]->getValue());
        parameters[i]->addListener (this);
    }
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimerHz (pollsPerSecond);
}

SoundLoader::~SoundLoader()
{
    // The owner holds the message thread while it is destroyed: no poll runs meanwhile.
    stopTimer();
    cancelPendingUpdate();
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

    if (onMessageThread())
        runWaiting();
    else if (! AudioCallbackScope::isActive())
        awaitMessageThread (ticket);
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
    if (onMessageThread())
        runWaiting();
    else if (! AudioCallbackScope::isActive())
        awaitMessageThread (ticket);
}

int SoundLoader::programWaiting() const noexcept
{
    return (int) (program.load() & indexMask) - 1;
}

void SoundLoader::awaitMessageThread (juce::uint64 ticket)
{
    triggerAsyncUpdate();
    std::unique_lock<std::mutex> lock (doneLock);
    doneSignal.wait_for (lock, std::chrono::milliseconds (longestWaitMilliseconds), [&] { return jobsDone >= ticket; });
}

void SoundLoader::markDone (juce::uint64 ticket)
{
    {
        const std::lock_guard<std::mutex> lock (doneLock);
        jobsDone = std::max (jobsDone, ticket);
    }
    doneSignal.notify_all();
}

void SoundLoader::timerCallback()
{
    handleAsyncUpdate();
}

void SoundLoader::handleAsyncUpdate()
{
    runWaiting();
    tellHostAgain();
}

void SoundLoader::runWaiting()
{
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
        return;
    // Values set from here on came while the job ran, not while it waited. A host's value still
    // waiting to be told came before the job, which replaces it.
    const auto taken = order.load();
    for (int i = 0; i < parameters.size(); ++i)
        watched[(size_t) i].toTell.store (false);

    // The newer of the two replaces the whole sound; the older is dropped.
    const auto ticket = std::max (programTicket, waitingStateTicket);
    {
        const OwnWrites own (*this, false);
        if (waitingState != nullptr && waitingStateTicket > programTicket)
            restoreState (waitingState->getData(), (int) waitingState->getSize());
        else
            loadProgram ((int) (packed & indexMask) - 1);
    }
    setAgainValuesSetAfter (ticket, taken);
    markDone (ticket);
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
    const OwnWrites own (*this, false);
    for (const auto& set : later)
        parameters[set.index]->setValueNotifyingHost (set.value);
}

void SoundLoader::tellHostAgain()
{
    const OwnWrites own (*this, true);
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto& w = watched[(size_t) i];
        if (! w.toTell.exchange (false))
            continue;
        // The host's value goes back only over the host's relay of the value told before; any
        // other value the parameter holds now is newer than the host's, and is the one told.
        const float now = parameters[i]->getValue();
        const float hostsValue = w.hostValue.load();
        if (now == w.told.load() && now != hostsValue)
            parameters[i]->setValueNotifyingHost (hostsValue);
        else
            parameters[i]->sendValueChangedMessageToListeners (now);
    }
}

void SoundLoader::parameterValueChanged (int index, float value)
{
    if (! juce::isPositiveAndBelow (index, parameters.size()))
        return;
    auto& w = watched[(size_t) index];
    if (writingOnThisThread == this)
    {
        // On the message thread: the host hears of it as an edit of the plug-in's, which replaces
        // any value of the host's still waiting to be told. A job's edits are the ones a host
        // may relay back over its own later value.
        w.toTell.store (false);
        w.told.store (value);
        w.toldSinceHostSet.store (! tellingOnThisThread);
        return;
    }
    if (program.load() != 0 || stateWaiting.load())
    {
        w.value.store (value);
        w.setAt.store (++order);
    }
    if (onMessageThread() && ! AudioCallbackScope::isActive())
    {
        // The window's, or the host's on this thread: newer than any value waiting to be told.
        w.toTell.store (false);
        w.told.store (value);
        w.toldSinceHostSet.store (false);
        return;
    }
    // A host thread or the audio callback. While a telling waits, the value told before coming
    // back is the host's relay of it; any other is the host's newer value, to be told instead.
    if (w.toTell.load())
    {
        if (value != w.told.load())
            w.hostValue.store (value);
        return;
    }
    if (AudioCallbackScope::isActive())
        return;
    // The parameter is held for this call (the framework locks its listeners): the message thread
    // tells the host once the call lets go of it.
    if (w.toldSinceHostSet.exchange (false) && value != w.told.load())
    {
        w.hostValue.store (value);
        w.toTell.store (true);
        triggerAsyncUpdate();
    }
}
} // namespace cskl
