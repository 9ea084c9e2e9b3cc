#include "ProgramChangeDeferral.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace cskl
{
namespace
{
// How often the message thread looks for a choice made inside the audio callback: such a program
// lands at most 1/pollsPerSecond s after it was chosen.
constexpr int pollsPerSecond = 50;

// Two values closer than this are the same value: a parameter keeps its value in its own units,
// which may round in the last bit.
constexpr float valueTolerance = 1.0e-6f;

// How long after a load off the message thread a value equal to the loaded one counts as that
// load's reflection: until the host has rendered this many blocks and this much time has passed.
constexpr juce::uint32 echoWindowBlocks = 2;
constexpr juce::uint32 echoWindowMilliseconds = 200;

// How long after the message thread told the host a value the host may still pass it back: until
// it has rendered this many blocks and this much time has passed.
constexpr juce::uint32 tellEchoBlocks = 2;
constexpr juce::uint32 tellEchoMilliseconds = 100;

// Compares thread ids itself: MessageManager::isThisTheMessageThread takes a mutex, and the
// listener runs on the audio thread too.
bool onMessageThreadOrWithoutOne() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr
           || messageManager->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
}

bool sameValue (float a, float b) noexcept
{
    return std::abs (a - b) <= valueTolerance;
}

// The deferral whose own parameter writes (a load, a value put back, an announcement) this thread
// is making, so that its listener tells them from everybody else's.
thread_local const ProgramChangeDeferral* writingOnThisThread = nullptr;
// Whether that write is a load off the message thread, whose values may come back reflected.
thread_local bool loadingOffTheMessageThread = false;

class OwnWrites
{
public:
    OwnWrites (const ProgramChangeDeferral& deferral, bool offTheMessageThread) noexcept
        : previous (writingOnThisThread), previousLoading (loadingOffTheMessageThread)
    {
        writingOnThisThread = &deferral;
        loadingOffTheMessageThread = offTheMessageThread;
    }
    ~OwnWrites()
    {
        writingOnThisThread = previous;
        loadingOffTheMessageThread = previousLoading;
    }

private:
    const ProgramChangeDeferral* previous;
    bool previousLoading;
};
} // namespace

ProgramChangeDeferral::ProgramChangeDeferral (juce::AudioProcessor& processor, std::function<void (int)> loadProgram)
    : parameters (processor.getParameters()), load (std::move (loadProgram))
{
    perParameter = std::make_unique<Watched[]> ((size_t) parameters.size());
    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->addListener (this);

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimerHz (pollsPerSecond);
}

ProgramChangeDeferral::~ProgramChangeDeferral()
{
    // The owner holds the message thread while it is destroyed, so no poll runs meanwhile.
    cancel();
    stopTimer();
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

void ProgramChangeDeferral::request (int index)
{
    if (! AudioCallbackScope::isActive())
    {
        loadNow (index);
        return;
    }
    // What was set before this request is the old sound's: the program replaces it.
    for (int i = 0; i < parameters.size(); ++i)
    {
        perParameter[(size_t) i].setAt.store (0);
        perParameter[(size_t) i].atRequest.store (parameters[i]->getValue());
    }
    waiting.store (index);
}

void ProgramChangeDeferral::loadNow (int index)
{
    // A loader that chooses a program itself: the same thread goes on loading.
    if (writingOnThisThread == this)
    {
        load (index);
        return;
    }
    const bool offTheMessageThread = ! onMessageThreadOrWithoutOne();
    const std::lock_guard<std::mutex> oneAtATime (loading);
    cancel();
    if (offTheMessageThread)
        loadsOffTheMessageThread.fetch_add (1);
    const auto blocksBefore = blocks.load();
    {
        const OwnWrites own (*this, offTheMessageThread);
        load (index);
    }
    if (offTheMessageThread)
    {
        blockDuringLoad.store (blocks.load() != blocksBefore);
        loadBlocks.store (blocks.load());
        loadMilliseconds.store (juce::Time::getMillisecondCounter());
    }
}

void ProgramChangeDeferral::parameterValueChanged (int index, float newValue)
{
    if (! juce::isPositiveAndBelow (index, parameters.size()))
        return;
    auto& watched = perParameter[(size_t) index];
    if (writingOnThisThread == this)
    {
        if (loadingOffTheMessageThread)
        {
            // Reaches the host (and comes back from it) later: see the class comment.
            const auto serial = loadsOffTheMessageThread.load();
            if (watched.loadSerial.exchange (serial) != serial)
                watched.loadedFirst.store (newValue);
            watched.loaded.store (newValue);
            watched.setSinceLoad.store (false);
            if (watched.told.load() && ! sameValue (newValue, watched.toldValue.load()))
                watched.toldAndReplaced.store (true);
            watched.reflectionExpected.store (true);
            watched.toAnnounce.store (true);
            anyReflectionExpected.store (true);
            anyToAnnounce.store (true);
        }
        return;
    }
    noteWhileWaiting (index, newValue);
    if (undoStaleTold (index, newValue))
        return;
    noteAfterLoad (index, newValue);
}

// Only changes from other threads count: on the message thread the product itself writes (the
// loader, mirrors of its sound, its editor), and a host there chooses programs at once.
void ProgramChangeDeferral::noteWhileWaiting (int index, float value) noexcept
{
    if (waiting.load() < 0 || onMessageThreadOrWithoutOne())
        return;
    auto& watched = perParameter[(size_t) index];
    watched.value.store (value);
    watched.setAt.store (++sets);
}

bool ProgramChangeDeferral::echoWindowOpen() const noexcept
{
    if (! anyReflectionExpected.load())
        return false;
    const auto blocksSince = blocks.load() - loadBlocks.load();
    const auto millisecondsSince = juce::Time::getMillisecondCounter() - loadMilliseconds.load();
    return blocksSince < echoWindowBlocks || millisecondsSince < echoWindowMilliseconds;
}

bool ProgramChangeDeferral::undoStaleTold (int index, float value)
{
    auto& watched = perParameter[(size_t) index];
    if (! watched.toldAndReplaced.load() || ! sameValue (value, watched.toldValue.load()))
        return false;
    // The host passes a told value back with its next block and at its next timer tick. (A host
    // that sets it again after a value of its own, within that moment, is taken for the same:
    // its own value may have reached it before or after the one told, as the two threads ran.)
    const auto blocksSince = blocks.load() - watched.toldAtBlock.load();
    const auto millisecondsSince = juce::Time::getMillisecondCounter() - watched.toldAtMillisecond.load();
    if (blocksSince >= tellEchoBlocks && millisecondsSince >= tellEchoMilliseconds)
    {
        watched.toldAndReplaced.store (false);
        return false;
    }
    // A value told to the host before a later load replaced it, passed back now: the load's stays.
    putBack (index, watched.loaded.load());
    return true;
}

void ProgramChangeDeferral::putBack (int index, float value)
{
    const OwnWrites own (*this, false);
    parameters[index]->setValueNotifyingHost (value);
    perParameter[(size_t) index].toAnnounce.store (true);
    anyToAnnounce.store (true);
}

void ProgramChangeDeferral::noteAfterLoad (int index, float value)
{
    auto& watched = perParameter[(size_t) index];
    if (! watched.reflectionExpected.load())
        return;
    if (! echoWindowOpen())
    {
        watched.reflectionExpected.store (false);
        return;
    }
    const bool reflectsTheLast = sameValue (value, watched.loaded.load());
    const bool reflectsTheFirst = blockDuringLoad.load() && sameValue (value, watched.loadedFirst.load());
    if (! reflectsTheLast && ! reflectsTheFirst)
    {
        watched.setValue.store (value);
        watched.setSinceLoad.store (true);
        return;
    }
    // A value of the load come back: a later value set since stays, else the load's last one.
    if (! watched.setSinceLoad.load() && reflectsTheLast)
        return;
    putBack (index, watched.setSinceLoad.load() ? watched.setValue.load() : watched.loaded.load());
}

void ProgramChangeDeferral::timerCallback()
{
    loadPending();
    announceLoadedValues();
    if (anyReflectionExpected.load() && ! echoWindowOpen())
    {
        anyReflectionExpected.store (false);
        for (int i = 0; i < parameters.size(); ++i)
            perParameter[(size_t) i].reflectionExpected.store (false);
    }
}

void ProgramChangeDeferral::announceLoadedValues()
{
    // Never halfway through a host thread's load (a loader may set a default before the program's
    // own value): the next poll tells the values it ends with.
    if (! anyToAnnounce.load())
        return;
    const std::unique_lock<std::mutex> noLoadRunning (loading, std::try_to_lock);
    if (! noLoadRunning.owns_lock() || ! anyToAnnounce.exchange (false))
        return;
    const OwnWrites own (*this, false);
    for (int i = 0; i < parameters.size(); ++i)
        if (auto& watched = perParameter[(size_t) i]; watched.toAnnounce.exchange (false))
        {
            // A host thread may set the value while it is being told: then the newer one is told
            // too, so that it is the last the host hears.
            float value = parameters[i]->getValue();
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                parameters[i]->sendValueChangedMessageToListeners (value);
                const float now = parameters[i]->getValue();
                if (now == value)
                    break;
                value = now;
            }
            watched.toldValue.store (value);
            watched.toldAtBlock.store (blocks.load());
            watched.toldAtMillisecond.store (juce::Time::getMillisecondCounter());
            watched.toldAndReplaced.store (false);
            watched.told.store (true);
        }
}

void ProgramChangeDeferral::loadPending()
{
    int index = waiting.load();
    if (index < 0)
        return;
    // The message thread never waits for a host thread's load: it tries again at the next poll.
    const std::unique_lock<std::mutex> oneAtATime (loading, std::try_to_lock);
    if (! oneAtATime.owns_lock())
        return;
    index = waiting.load();
    if (index < 0)
        return;

    // The values set after choosing the program, in the order they were set.
    struct HostValue
    {
        juce::uint32 order;
        int parameter;
        float value;
    };
    // Read once the program has loaded, so that a value set while the loader ran, which the
    // loader may have overwritten, goes back too. While the loader runs, JUCE's VST3 host also
    // passes the plug-in's own output values back as edits: a value that arrives then and is the
    // one the parameter held before the load is taken for such an echo of the old sound, unless
    // the host had changed that parameter since choosing the program. Then it is the host's own
    // value again: JUCE's host hands the values it set to the audio thread with the next block,
    // which may come while the loader runs. (A value passed back unchanged before the load is no
    // such change.)
    const auto loadStart = sets.load();
    std::vector<float> before ((size_t) parameters.size());
    std::vector<bool> changedBefore ((size_t) parameters.size());
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& watched = perParameter[(size_t) i];
        before[(size_t) i] = parameters[i]->getValue();
        changedBefore[(size_t) i] = watched.setAt.load() != 0 && ! sameValue (watched.value.load(), watched.atRequest.load());
    }
    {
        const OwnWrites own (*this, false);
        load (index);
    }
    std::vector<HostValue> later;
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto order = perParameter[(size_t) i].setAt.load();
        const auto value = perParameter[(size_t) i].value.load();
        const bool echo = order > loadStart && ! changedBefore[(size_t) i] && sameValue (value, before[(size_t) i]);
        if (order == 0 || echo)
            continue;
        later.push_back ({ order, i, value });
    }
    std::sort (later.begin(), later.end(), [] (const HostValue& a, const HostValue& b) { return a.order < b.order; });
    {
        const OwnWrites own (*this, false);
        for (const auto& set : later)
            parameters[set.parameter]->setValueNotifyingHost (set.value);
    }

    // Reported as waiting until it has loaded. A request or a cancel that came meanwhile stays.
    waiting.compare_exchange_strong (index, -1);
}
} // namespace cskl
