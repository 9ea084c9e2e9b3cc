#pragma once

namespace cskl
{
// Marks the calling thread as inside a plug-in's audio callback for the scope's lifetime.
//
// Code that must never block or allocate there (a host choosing a program from its render call)
// asks isActive() instead of guessing the audio thread from thread identities, which a host is
// free to vary. Scopes nest; an inner one leaves the mark as it found it.
class AudioCallbackScope
{
public:
    AudioCallbackScope() noexcept;
    ~AudioCallbackScope();

    // True on a thread that is inside at least one scope.
    static bool isActive() noexcept;

    AudioCallbackScope (const AudioCallbackScope&) = delete;
    AudioCallbackScope& operator= (const AudioCallbackScope&) = delete;

private:
    bool wasActive;
};
} // namespace cskl
