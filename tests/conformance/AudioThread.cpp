/*
 * Runs a processor on a thread that starts in the constructor and ends in stop(), feeding it
 * looped noise and checking every block it returns.
 */
#include "conformance/AudioThread.h"

#include "support/Signals.h"

#include <cmath>

namespace cskl::conformance
{
AudioThread::AudioThread (juce::AudioProcessor& p, int size) : processor (p), blockSize (size)
{
    thread = std::thread ([this] { run(); });
}

AudioThread::~AudioThread() { stop(); }

void AudioThread::stop()
{
    stopping = true;
    // After the first join the thread is no longer joinable, so the destructor may call this again
    // after an explicit stop.
    if (thread.joinable())
        thread.join();
}

void AudioThread::run()
{
    // processBlock reads its input from and writes its output to the same buffer, which must fit
    // the larger side.
    const int channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    const auto source = cskl::test::noise (blockSize * 64, 21);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; ! stopping; ++block)
    {
        // The noise is 64 blocks long and repeats: block 65 starts at sample blockSize again.
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, source.data() + (block % 64) * blockSize, blockSize);

        {
            // The format wrappers hold the callback lock around every block.
            const juce::ScopedLock lock (processor.getCallbackLock());
            processor.processBlock (buffer, midi);
        }

        for (int c = 0; c < channels; ++c)
            if (! cskl::test::allFinite (buffer.getReadPointer (c), blockSize)
                || cskl::test::anySubnormal (buffer.getReadPointer (c), blockSize))
                outputClean = false;
        ++blockCount;
        // Paced roughly like a real device, so the message thread gets its share.
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
}
} // namespace cskl::conformance
