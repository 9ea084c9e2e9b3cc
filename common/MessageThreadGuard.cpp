#include "MessageThreadGuard.h"

namespace cskl
{
MessageThreadGuard::MessageThreadGuard() noexcept
{
    holdMessageThread();
}

MessageThreadGuard::~MessageThreadGuard()
{
    releaseMessageThread();
}

void MessageThreadGuard::holdMessageThread() noexcept
{
    if (holding)
        return;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    // On the message thread (or with the lock already taken by this thread) no callback can run
    // meanwhile; without a message manager there is no message thread.
    if (messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager())
        return;

    // Waits until the message thread has finished its current callback and parks it; false when
    // the message manager takes no more messages.
    holding = messageThreadLock.tryEnter();
}

void MessageThreadGuard::releaseMessageThread() noexcept
{
    if (! holding)
        return;

    holding = false;
    messageThreadLock.exit();
}
} // namespace cskl
