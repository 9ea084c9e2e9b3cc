#include "OtherSoundMailbox.h"

namespace pln
{

OtherSoundMailbox::OtherSoundMailbox(Settings& settings, bool& usable) : settingsCopy(settings), usableCopy(usable) {}

OtherSoundMailbox::~OtherSoundMailbox()
{
    cancelPendingUpdate();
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
        cancelPendingUpdate();
        deliver();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void OtherSoundMailbox::deliverWaiting()
{
    handleUpdateNowIfNeeded();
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
