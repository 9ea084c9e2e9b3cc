#pragma once

#include "pellonar/engine/Settings.h"

#include "common/GatedCallbacks.h"

namespace pln
{

// Keeps the message thread's copy of the other A/B sound (the processor's `otherSettings` and
// `hasOther`, which the editor reads without a lock) written on the message thread only. A host
// may load a state on a thread of its own; the sound parsed there is posted and lands on the
// message thread shortly after. The latest post always wins.
class OtherSoundMailbox final
{
public:
    // Delivers on the message thread through `gate` (the processor's).
    OtherSoundMailbox(const cskl::MessageThreadGate& gate, Settings& settingsCopy, bool& usableCopy);

    // Any thread but the audio thread. On the message thread the copy is written at once.
    void post(const Settings& settings, bool usable);

    // Message thread: delivers a post that is still waiting.
    void deliverWaiting();

private:
    void handleAsyncUpdate();
    void deliver();

    Settings& settingsCopy;
    bool& usableCopy;
    juce::CriticalSection lock;
    Settings latest;
    bool latestUsable = false;
    cskl::GatedAsyncUpdater update;
};

} // namespace pln
