#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

namespace cskl::conformance
{
// A host's audio thread: renders noise through a prepared processor, block after block, until it
// is stopped, while the test does message-thread or background work on the same processor.
class AudioThread
{
public:
    AudioThread (juce::AudioProcessor&, int blockSize);
    ~AudioThread();

    // Waits for the thread to finish; afterwards blocks() and clean() are final.
    void stop();

    int blocks() const noexcept { return blockCount.load(); }
    // False once any output sample was NaN, infinite or subnormal.
    bool clean() const noexcept { return outputClean.load(); }

private:
    void run();

    juce::AudioProcessor& processor;
    const int blockSize;
    std::atomic<bool> stopping { false };
    std::atomic<int> blockCount { 0 };
    std::atomic<bool> outputClean { true };
    std::thread thread;
};
} // namespace cskl::conformance
