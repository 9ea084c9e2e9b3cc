#include "WendraxaForTests.h"

#include "support/Signals.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{

// Threads of this process whose name starts like the stretch worker's.
int stretchWorkers()
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name.rfind("Wendraxa", 0) == 0 ? 1 : 0;
    }
    return count;
}

// The count of workers once it has had a moment to become `expected`: a new worker names itself
// once it runs, and a joined thread's entry in /proc can outlive the join for a moment (the kernel
// finishes tearing the task down after it has woken the joiner).
int stretchWorkersSettlingAt(int expected)
{
    for (int wait = 0; wait < 200 && stretchWorkers() != expected; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return stretchWorkers();
}

// The audio thread answers with the stretch worker running while a message thread saves and
// loads state, chooses programs, posts the editor's requests, learns controllers and applies
// them. Built with ThreadSanitizer this is the race check of everything the threads share.
TEST(WendraxaThreads, AudioWorkerAndMessageThreadsShareOnlyWhatTheyMay)
{
    auto processor = wnd::test::makeProcessor();
    wnd::test::setPlain(*processor, "cheek", 100.0f);
    wnd::test::setPlain(*processor, "voices", 2.0f);
    wnd::test::setPlain(*processor, "patience", 0.25f);
    processor->prepareToPlay(48000.0, 512);

    // The audio thread renders while this, the message thread, does what a message thread does.
    std::atomic<bool> done { false };
    bool finite = true;
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 512);
        const auto signal = cskl::test::noise(48000 * 8, 7, 0.4f);
        int64_t n = 0;
        for (int block = 0; block < 48000 * 8 / 512; ++block)
        {
            for (int i = 0; i < 512; ++i, ++n)
            {
                // Phrases of 0.4 s with 0.35 s of rest.
                const float x = (n % 36000) < 19200 ? signal[static_cast<size_t>(n)] : 0.0f;
                buffer.setSample(0, i, x);
                buffer.setSample(1, i, x);
            }
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 20 + block % 3, block % 128), 0);
            processor->processBlock(buffer, midi);
            finite = finite && cskl::test::allFinite(buffer.getReadPointer(0), 512);
        }
        done.store(true);
    });

    for (int round = 0; !done.load(); ++round)
    {
        juce::MemoryBlock state;
        processor->getStateInformation(state);
        if (round % 5 == 0)
            processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        processor->setCurrentProgram(round % processor->getNumPrograms());
        processor->answerNow.store(round % 3 == 0);
        processor->replayRequest.store(processor->answerCount.load());
        processor->armControllerLearn(round % 2 == 0 ? "fog" : "room");
        processor->applyMidi();
        processor->setPresetName("Round " + juce::String(round));
        (void) processor->pendingAnswerSamples.load();
        (void) processor->viewPosition[0].load();
        uitest::pumpFor(2);
    }
    audio.join();
    processor->releaseResources();
    EXPECT_TRUE(finite);
    EXPECT_GT(processor->answerCount.load(), 0);
}

// Preparing again at any time leaves exactly one worker, running.
TEST(WendraxaThreads, PreparingTwiceLeavesOneRunningWorker)
{
    auto processor = wnd::test::makeProcessor();
    for (const double rate : { 48000.0, 48000.0, 0.0, 96000.0 })
    {
        processor->prepareToPlay(rate, 256);
        EXPECT_TRUE(processor->farm.isRunning());
        EXPECT_EQ(stretchWorkersSettlingAt(1), 1) << "at " << rate;
        EXPECT_EQ(processor->farm.jobs.size(), static_cast<size_t>(wnd::dsp::StretchFarm::poolSize));
    }
    processor->releaseResources();
    EXPECT_FALSE(processor->farm.isRunning());
    EXPECT_EQ(stretchWorkersSettlingAt(0), 0);
    processor->prepareToPlay(44100.0, 256);
    EXPECT_TRUE(processor->farm.isRunning());
}

} // namespace
