// The bypassed block: the dry signal delayed by exactly the reported latency, through the same
// rings as the processed dry path, so switching bypass on and off keeps the timing.

#include "Engine.h"

#include "common/DenormalGuard.h"

namespace pln
{

void Engine::processBlockBypassed(float* const* channels, int numChannels, int numSamples, int inputChannels)
{
    const cskl::ScopedDenormalGuard denormals;

    if (!prepared.load(std::memory_order_acquire) || numSamples <= 0 || numChannels <= 0)
        return;

    DelayLine& leftRing = dryDelay[0];
    DelayLine& rightRing = dryDelay[1];
    float* left = channels[0];

    if (numChannels == 1)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            leftRing.push(left[i]);
            rightRing.push(left[i]);
            left[i] = leftRing.ago(latency);
        }
        return;
    }

    float* right = channels[1];
    const bool monoInput = inputChannels < 2; // the mono input is heard on both sides
    for (int i = 0; i < numSamples; ++i)
    {
        leftRing.push(left[i]);
        rightRing.push(monoInput ? left[i] : right[i]);
        left[i] = leftRing.ago(latency);
        right[i] = rightRing.ago(latency);
    }
}

} // namespace pln
