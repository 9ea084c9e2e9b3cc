#include "conformance/MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own dispatch step behind runDispatchLoopUntil, which the build leaves out
// (JUCE_MODAL_LOOPS_PERMITTED=0).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace cskl::conformance
{
void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace cskl::conformance
