#include "ProgramChangeDeferral.h"

namespace cskl
{
namespace
{
// Often enough that a host sees the program's values within a frame or two of choosing it.
constexpr int pollsPerSecond = 50;

// Compares thread ids itself: MessageManager::isThisTheMessageThread takes a mutex, and a request
// can come from the audio thread.
bool onMessageThreadOrWithoutOne() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr
           || messageManager->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
}
} // namespace

ProgramChangeDeferral::ProgramChangeDeferral (std::function<void (int)> loadProgram) : load (std::move (loadProgram))
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimerHz (pollsPerSecond);
}

ProgramChangeDeferral::~ProgramChangeDeferral()
{
    // The owner holds the message thread while it is destroyed, so no tick runs meanwhile.
    cancel();
    stopTimer();
}

void ProgramChangeDeferral::request (int index)
{
    if (onMessageThreadOrWithoutOne())
    {
        cancel();
        load (index);
        return;
    }
    waiting.store (index);
}

void ProgramChangeDeferral::loadPending()
{
    int index = waiting.load();
    if (index < 0)
        return;

    load (index);

    // Reported as waiting until it has loaded. A request or a cancel that came meanwhile stays.
    waiting.compare_exchange_strong (index, -1);
}
} // namespace cskl
