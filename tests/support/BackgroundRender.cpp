/*
 * Renders the same eight-block tone over and over on a worker thread, which shares only atomics
 * with the test: running ends the loop, blocks shows progress and finite latches false at the
 * first bad sample.
 */
#include "support/BackgroundRender.h"

#include <cmath>

namespace cskl::test
{
BackgroundRender::BackgroundRender (juce::AudioProcessor& processor, double sampleRate, int blockSize_)
    : renderer (processor, sampleRate, blockSize_), blockSize (blockSize_)
{
    if (! renderer.layoutAccepted())
    {
        running = false;
        return;
    }

    thread = std::thread ([this]
    {
        std::vector<float> tone (8 * (size_t) blockSize);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5f * std::sin (0.05f * (float) i);

        while (running)
        {
            const auto out = renderer.render ({ tone, tone }, BlockPlan::fixed (blockSize));
            for (const auto& channel : out)
                for (float v : channel)
                    if (! std::isfinite (v))
                        finite = false;
            // Progress moves in steps of eight, so a wait for 3 blocks begun at 16 ends at 24.
            blocks += 8;
        }
    });
}

BackgroundRender::~BackgroundRender()
{
    stopAndCheckFinite();
}

void BackgroundRender::waitForBlocks (int count) const
{
    const int seen = blocks;
    while (running && blocks < seen + count)
        std::this_thread::yield();
}

bool BackgroundRender::stopAndCheckFinite()
{
    running = false;
    // Joining only once lets the destructor call this again after a test already has.
    if (thread.joinable())
        thread.join();
    return finite;
}
} // namespace cskl::test
