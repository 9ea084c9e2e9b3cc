#pragma once

#include "support/ProcessorRenderer.h"

#include <atomic>
#include <thread>

namespace cskl::test
{
// Renders a steady tone through a processor on a thread of its own, as a host's audio thread
// does, while a test opens and closes editors on the message thread. Stops when it goes.
class BackgroundRender
{
public:
    explicit BackgroundRender (juce::AudioProcessor& processor, double sampleRate = 48000.0, int blockSize = 256);
    ~BackgroundRender();

    bool layoutAccepted() const { return renderer.layoutAccepted(); }

    // Returns once at least `count` more blocks have been rendered.
    void waitForBlocks (int count) const;

    // Stops the thread; true when every sample it rendered was finite.
    bool stopAndCheckFinite();

private:
    ProcessorRenderer renderer;
    int blockSize;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    std::thread thread;
};
} // namespace cskl::test
