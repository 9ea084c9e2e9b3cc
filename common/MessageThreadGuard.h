#pragma once

#include <juce_events/juce_events.h>

namespace cskl
{
// Makes building and tearing down a processor exclusive with the plug-in's message thread.
//
// JUCE runs timers and asynchronous updates on the message thread and cannot wait for one that is
// already running there: stopTimer() and cancelPendingUpdate() called from another thread return
// at once. A processor's members own such callbacks (the parameter tree's flush timer, mailboxes
// that deliver to the message thread), and hosts build and destroy processors on threads of their
// own: the LV2 wrapper does both on the host's thread while the plug-in's own message thread keeps
// running. Without this guard a callback can run while the members it touches are being built or
// destroyed.
//
// Use: derive from this class FIRST (it is then built before and destroyed after everything else
// in the processor, the juce::AudioProcessor base included), call releaseMessageThread() as the
// last statement of the constructor and holdMessageThread() as the first statement of the
// destructor. The hold lasts until this base goes, after every member and base.
//
// Holding is a JUCE message-manager lock taken only by a thread that is not the message thread
// and when a message manager exists; on the message thread, or without a message manager,
// nothing is held. The lock waits for the message thread to finish the callback it is in, so
// the thread that builds or destroys a processor must never be one that the message thread is
// waiting for. JUCE's own wrappers satisfy this: each keeps its plug-in message thread running
// while it builds and destroys processors, and that thread waits for no host. When the message
// manager no longer accepts messages (it is shutting down), nothing is held.
class MessageThreadGuard
{
protected:
    MessageThreadGuard() noexcept;
    ~MessageThreadGuard();

    // Any thread but the audio thread. Does nothing while already held.
    void holdMessageThread() noexcept;
    void releaseMessageThread() noexcept;

public:
    MessageThreadGuard (const MessageThreadGuard&) = delete;
    MessageThreadGuard& operator= (const MessageThreadGuard&) = delete;

private:
    juce::MessageManager::Lock messageThreadLock;
    bool holding = false;
};
} // namespace cskl
