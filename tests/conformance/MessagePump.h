#pragma once

namespace cskl::conformance
{
// Runs the message loop on the calling (message) thread for about this long, as a host's event
// loop does between its other work: timers fire, asynchronous updates and repaints happen.
void pumpMessages (int milliseconds);
} // namespace cskl::conformance
