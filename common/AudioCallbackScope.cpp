#include "AudioCallbackScope.h"

namespace cskl
{
namespace
{
// A plain flag per thread: read and written only by its own thread, with no lock or allocation
// (a trivially built thread-local needs no constructor call).
thread_local bool insideAudioCallback = false;
} // namespace

AudioCallbackScope::AudioCallbackScope() noexcept : wasActive (insideAudioCallback)
{
    insideAudioCallback = true;
}

AudioCallbackScope::~AudioCallbackScope()
{
    insideAudioCallback = wasActive;
}

bool AudioCallbackScope::isActive() noexcept
{
    return insideAudioCallback;
}
} // namespace cskl
