#include "GatedCallbacks.h"

namespace cskl
{
namespace
{
// Lets the message thread delete what it may be about to call: at once where nothing of the
// message thread's can be under way (on it, or holding its lock), else after the messages posted
// so far. Without a message manager, or once it takes no more messages, at once: nothing
// dispatches any more.
void endOnTheMessageThread (std::shared_ptr<void> object)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager())
        return;
    juce::MessageManager::callAsync ([kept = std::move (object)] {});
}
} // namespace

struct GatedTimer::Tick final : juce::Timer
{
    Tick (const MessageThreadGate& g, std::function<void()> f) : gate (g), onTick (std::move (f)) {}

    void timerCallback() override
    {
        if (const auto pass = gate.enter())
            onTick();
    }

    const MessageThreadGate gate;
    const std::function<void()> onTick;
};

GatedTimer::GatedTimer (const MessageThreadGate& gate, std::function<void()> onTick)
    : tick (std::make_shared<Tick> (gate, std::move (onTick)))
{
}

GatedTimer::~GatedTimer()
{
    tick->stopTimer();
    endOnTheMessageThread (std::move (tick));
}

void GatedTimer::startTimer (int milliseconds)
{
    tick->startTimer (milliseconds);
}

void GatedTimer::startTimerHz (int timesPerSecond)
{
    tick->startTimerHz (timesPerSecond);
}

void GatedTimer::stopTimer()
{
    tick->stopTimer();
}

struct GatedAsyncUpdater::Update final : juce::AsyncUpdater, std::enable_shared_from_this<Update>
{
    Update (const MessageThreadGate& g, std::function<void()> f) : gate (g), onUpdate (std::move (f)) {}
    void handleAsyncUpdate() override
    {
        if (const auto pass = gate.enter (weak_from_this()))
            onUpdate();
    }

    const MessageThreadGate gate;
    const std::function<void()> onUpdate;
};

GatedAsyncUpdater::GatedAsyncUpdater (const MessageThreadGate& gate, std::function<void()> onUpdate)
    : update (std::make_shared<Update> (gate, std::move (onUpdate)))
{
}

GatedAsyncUpdater::~GatedAsyncUpdater()
{
    update->cancelPendingUpdate();
    endOnTheMessageThread (std::move (update));
}

void GatedAsyncUpdater::triggerAsyncUpdate()
{
    update->triggerAsyncUpdate();
}

void GatedAsyncUpdater::cancelPendingUpdate() noexcept
{
    update->cancelPendingUpdate();
}

void GatedAsyncUpdater::handleUpdateNowIfNeeded()
{
    update->handleUpdateNowIfNeeded();
}

namespace
{
// The tree's timer is a private base; an explicit conversion to an unambiguous base is allowed
// whatever its access (a C-style cast is the only one that does it).
juce::Timer& timerOf (juce::AudioProcessorValueTreeState& tree)
{
    return (juce::Timer&) tree;
}

constexpr int treeFirstInterval = 100; // what the tree starts with
} // namespace

ParameterTreeFlush::ParameterTreeFlush (const MessageThreadGate& gate, juce::AudioProcessorValueTreeState& tree)
    : treeTimer (timerOf (tree)), ticks (gate, [this] { flush(); })
{
    treeTimer.stopTimer();
    ticks.startTimer (treeFirstInterval);
}

void ParameterTreeFlush::flush()
{
    // The tree's callback flushes and restarts its own timer at the interval it wants next; that
    // interval becomes ours, and its timer stays stopped (this runs on the message thread, where
    // the tree's timer cannot fire in between).
    treeTimer.timerCallback();
    const int next = treeTimer.getTimerInterval();
    treeTimer.stopTimer();
    if (next > 0)
        ticks.startTimer (next);
}
} // namespace cskl
