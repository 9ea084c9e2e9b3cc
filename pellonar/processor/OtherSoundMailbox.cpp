/*
 * Each post is stored under the lock and then copied to the two references, at once or by an
 * update, so posts that pile up collapse into the last.
 */
#include "OtherSoundMailbox.h"

namespace pln
{

OtherSoundMailbox::OtherSoundMailbox(const cskl::MessageThreadGate& gate, Settings& settings, bool& usable)
    : settingsCopy(settings), usableCopy(usable), update(gate, [this] { handleAsyncUpdate(); })
{
}

void OtherSoundMailbox::post(const Settings& settings, bool usable)
{
    {
        const juce::ScopedLock scope(lock);
        latest = settings;
        latestUsable = usable;
    }
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Cancelling comes before delivering: a post arriving in between is still picked up by
        // deliver.
        update.cancelPendingUpdate();
        deliver();
    }
    else
    {
        update.triggerAsyncUpdate();
    }
}

void OtherSoundMailbox::deliverWaiting()
{
    update.handleUpdateNowIfNeeded();
}

void OtherSoundMailbox::handleAsyncUpdate()
{
    deliver();
}

void OtherSoundMailbox::deliver()
{
    const juce::ScopedLock scope(lock);
    settingsCopy = latest;
    usableCopy = latestUsable;
}

} // namespace pln
