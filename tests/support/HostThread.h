#pragma once

#include <functional>

namespace cskl::test
{
// Runs `call` on a thread of its own, as a host's own thread does, while the calling (message)
// thread goes on dispatching messages until the call has returned. Returns how long the call took,
// in milliseconds.
double onAHostThread (const std::function<void()>& call);

// Runs `call` on a thread of its own while the calling (message) thread waits for it and
// dispatches nothing, as a host's window thread waits for its worker during a session load.
// Returns how long the call took, in milliseconds.
double onAWorkerWhileTheMessageThreadWaits (const std::function<void()>& call);
} // namespace cskl::test
