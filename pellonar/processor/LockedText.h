#pragma once

#include <juce_core/juce_core.h>

namespace pln
{

// A text that the message thread and a host thread may both touch (the host's program calls can
// load a preset on the host's thread): every read and write goes through a small lock that the
// audio thread never takes.
class LockedText
{
public:
    juce::String get() const
    {
        const juce::ScopedLock scope(lock);
        return text;
    }

    void set(const juce::String& newText)
    {
        const juce::ScopedLock scope(lock);
        text = newText;
    }

    LockedText& operator=(const juce::String& newText)
    {
        set(newText);
        return *this;
    }

    operator juce::String() const { return get(); }

private:
    juce::CriticalSection lock;
    juce::String text;
};

} // namespace pln
