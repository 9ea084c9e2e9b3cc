/*
 * Pumps messages through the UI test support, whose header stays out of MessagePump.h.
 */
#include "conformance/MessagePump.h"

#include "support/UiTest.h"

namespace cskl::conformance
{
void pumpMessages (int milliseconds)
{
    uitest::pumpFor (milliseconds);
}
} // namespace cskl::conformance
