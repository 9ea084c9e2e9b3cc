// The stretch worker's job protocol, its reservations and refusals, its look-ahead limit and the
// audio thread's wait budget, over the rolling memory the audio thread records into.

#include "wendraxa/engine/dsp/StretchFarm.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace wnd::dsp::test
{
namespace
{

constexpr double sampleRate = 48000.0;

// A memory of the given capacity holding `frames` frames: a 220 Hz tone on the left, 330 Hz on
// the right.
void record(Memory& memory, int64_t frames)
{
    for (int64_t i = 0; i < frames; ++i)
    {
        const double q = static_cast<double>(memory.writePosition.load());
        memory.write(0.5f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * q / sampleRate)),
                     0.5f * static_cast<float>(std::sin(2.0 * M_PI * 330.0 * q / sampleRate)));
    }
}

void prepareMemory(Memory& memory, int64_t capacityFrames, int64_t frames)
{
    memory.prepare(sampleRate, static_cast<double>(capacityFrames) / sampleRate);
    record(memory, frames);
}

Segment stretched(int64_t start, int64_t end, float rate = 2.0f, float semitones = 7.0f, bool reversed = false)
{
    Segment s;
    s.start = start;
    s.end = end;
    s.rate = rate;
    s.semitones = semitones;
    s.reversed = reversed;
    return s;
}

uint32_t stateOf(const StretchFarm& farm, int job) { return StretchFarm::stateOf(farm.jobs[static_cast<size_t>(job)]->state.load()); }
uint32_t generationOf(const StretchFarm& farm, int job)
{
    return StretchFarm::generationOf(farm.jobs[static_cast<size_t>(job)]->state.load());
}

// Polls until the condition holds; the worker runs on its own time.
template <typename Condition>
bool eventually(Condition condition, double seconds = 5.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return condition();
}

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

class StretchFarmTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prepareMemory(memory, 2000000, 400000);
        farm.prepare(&memory, sampleRate);
    }

    // A speculative job on frames not recorded yet: the worker leaves it queued.
    int waitingJob(int64_t tag = 1)
    {
        const int64_t now = memory.writePosition.load();
        return farm.acquire(stretched(now - 1000, now + 9000), now, 48000, 4000, tag);
    }

    Memory memory;
    StretchFarm farm;
};

TEST_F(StretchFarmTest, PrepareBuildsThirtyTwoFreeJobsAndRunsTheWorker)
{
    ASSERT_EQ(farm.jobs.size(), 32u);
    EXPECT_TRUE(farm.isRunning());
    EXPECT_EQ(farm.jobs[0]->render.stretcher.seekLength(1.0f) - farm.jobs[0]->render.stretcher.inputLatency(), 2880);
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ(stateOf(farm, i), StretchFarm::jobFree);
        EXPECT_EQ(farm.jobs[static_cast<size_t>(i)]->tag, -1);
        EXPECT_EQ(farm.jobs[static_cast<size_t>(i)]->ringL.size(), 32768u);
    }
    farm.prepare(&memory, sampleRate); // again: still one running worker
    EXPECT_TRUE(farm.isRunning());
    farm.stop();
    EXPECT_FALSE(farm.isRunning());
}

TEST_F(StretchFarmTest, GenerationGrowsWithEveryReservationAndReleaseFreesFromEachState)
{
    // Queued: freed at once, generation kept.
    const int job = waitingJob();
    ASSERT_EQ(job, 0);
    EXPECT_EQ(stateOf(farm, job), StretchFarm::jobQueued);
    EXPECT_EQ(generationOf(farm, job), 1u);
    farm.release(job);
    EXPECT_EQ(stateOf(farm, job), StretchFarm::jobFree);
    EXPECT_EQ(generationOf(farm, job), 1u);

    // Held by the audio thread (a take-over in progress): freed at once.
    ASSERT_EQ(waitingJob(), job);
    EXPECT_EQ(generationOf(farm, job), 2u);
    uint32_t word = farm.jobs[0]->state.load();
    ASSERT_TRUE(farm.jobs[0]->state.compare_exchange_strong(word, (word & ~3u) | StretchFarm::jobHeld));
    farm.release(job);
    EXPECT_EQ(stateOf(farm, job), StretchFarm::jobFree);

    // Running: only flagged; the worker frees it at its next scan, same generation.
    const int64_t now = memory.writePosition.load();
    ASSERT_EQ(farm.acquire(stretched(now - 200000, now - 100000), now, 0, 50000, -1), job);
    EXPECT_EQ(generationOf(farm, job), 3u);
    ASSERT_TRUE(eventually([&] { return stateOf(farm, job) == StretchFarm::jobRunning; }));
    farm.release(job);
    EXPECT_TRUE(eventually([&] { return stateOf(farm, job) == StretchFarm::jobFree; }));
    EXPECT_FALSE(farm.jobs[0]->cancel.load());
    EXPECT_EQ(generationOf(farm, job), 3u);

    // Free: nothing; and indices outside the pool are ignored.
    farm.release(job);
    farm.release(-1);
    farm.release(32);
    EXPECT_EQ(stateOf(farm, job), StretchFarm::jobFree);
    EXPECT_EQ(waitingJob(), job);
    EXPECT_EQ(generationOf(farm, job), 4u);
}

// A queued job the audio thread needs is taken over, primed and rendered there, then handed to
// the worker (same generation), which renders the rest.
TEST_F(StretchFarmTest, AudioThreadTakesOverAQueuedJobAndHandsItBack)
{
    const int job = waitingJob();
    ASSERT_GE(job, 0);
    const uint32_t generation = generationOf(farm, job);

    float l = 0.0f, r = 0.0f;
    farm.read(job, 1000, l, r);
    const auto& j = *farm.jobs[static_cast<size_t>(job)];
    // Rendered here up to the frame asked for.
    EXPECT_GT(j.produced.load(), 1000);
    EXPECT_EQ(stateOf(farm, job), StretchFarm::jobRunning);
    EXPECT_EQ(generationOf(farm, job), generation);
    EXPECT_TRUE(j.attached.load());
    EXPECT_EQ(j.consumed.load(), 1000);
    EXPECT_TRUE(eventually([&] { return j.produced.load() >= j.total.load(); }));
    EXPECT_EQ(j.total.load(), 4000 + 256);

    // Past its total a job is silent.
    farm.read(job, j.total.load(), l, r);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
}

// What the worker renders is what a voice's own render would give, frame for frame.
TEST_F(StretchFarmTest, WorkerRendersTheSameFramesAsAnOwnRender)
{
    farm.beginBlock(false);
    const int64_t now = memory.writePosition.load();
    for (const Segment& s : { stretched(now - 300000, now - 250000, 2.0f, 7.0f), stretched(now - 300000, now - 280000, 0.5f, -12.0f, true) })
    {
        const int64_t length = std::llround((s.end - s.start) / static_cast<double>(s.rate)) + 288;
        const int job = farm.acquire(s, now, 0, length, -1);
        ASSERT_GE(job, 0);

        StretchRender own;
        own.configure(sampleRate);
        own.prime(s, [&](int64_t q, float& l, float& r) { l = memory.sampleAt(0, q); r = memory.sampleAt(1, q); });
        float ownL[256], ownR[256];
        int mismatches = 0;
        for (int64_t d = 0; d < length; ++d)
        {
            if (d % 256 == 0)
                own.renderChunk([&](int64_t q, float& l, float& r) { l = memory.sampleAt(0, q); r = memory.sampleAt(1, q); }, ownL, ownR);
            float l = 0.0f, r = 0.0f;
            farm.read(job, d, l, r);
            mismatches += (l != ownL[d % 256] || r != ownR[d % 256]);
        }
        EXPECT_EQ(mismatches, 0);
        farm.release(job);
    }
}

struct Refusal
{
    std::string name;
    int64_t start, end; // relative to the memory's write position, or with `fromReach` to the
                        // first position that puts the input the job reads at the write position
    bool fromReach, reversed;
    int64_t delay, length, tag;
    int64_t capacity;
    bool accepted;
};

std::ostream& operator<<(std::ostream& os, const Refusal& c) { return os << c.name; }

class StretchFarmAcquire : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(StretchFarmAcquire, RefusesFramesGoneOrNotYetRecorded)
{
    const auto c = GetParam();
    Memory memory;
    prepareMemory(memory, c.capacity, 200000);
    StretchFarm farm;
    farm.prepare(&memory, sampleRate);
    const int64_t now = memory.writePosition.load();
    // At rate 1 a job of length L reads 256 * floor((L + 511) / 256) + 256 + seek + 2 frames.
    const int64_t input = 256 * ((c.length + 511) / 256) + 256 + farm.jobs[0]->render.stretcher.seekLength(1.0f) + 2;
    const int64_t base = c.fromReach ? now - input : now;
    const float rate = c.name == "RateThatIsNotANumber" ? std::nanf("") : 1.0f;
    const int job = farm.acquire(stretched(base + c.start, base + c.end, rate, 12.0f, c.reversed), now, c.delay, c.length, c.tag);
    EXPECT_EQ(job >= 0, c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StretchFarmAcquire,
    ::testing::Values(
        Refusal { "VoiceOnRecordedFrames", -20000, -16000, false, false, 0, 4000, -1, 2000000, true },
        Refusal { "VoiceReachingTheWritePosition", 0, 4000, true, false, 0, 4000, -1, 2000000, false },
        Refusal { "VoiceJustBeforeTheWritePosition", -1, 4000, true, false, 0, 4000, -1, 2000000, true },
        Refusal { "SpeculationRecordedWithinTheDelay", 0, 4000, true, false, 1, 4000, 7, 2000000, true },
        Refusal { "SpeculationNotRecordedByTheAnswer", 0, 4000, true, false, 0, 4000, 7, 2000000, false },
        Refusal { "ReversedBeforeTheFirstFrame", -200000, -195000, false, true, 0, 4000, -1, 2000000, false },
        Refusal { "ForwardBeforeTheFirstFrame", -200001, -195000, false, false, 0, 4000, -1, 2000000, false },
        Refusal { "OlderThanTheMemoryHolds", -100001, -90000, false, false, 0, 4000, -1, 100000, false },
        Refusal { "GoneBeforeItIsPlayedOut", -100000, -90000, false, false, 10, 4000, -1, 100000, false },
        Refusal { "HeldUntilItIsPlayedOut", -95000, -90000, false, false, 10, 4000, -1, 100000, true },
        Refusal { "ReversedOnRecordedFrames", -30000, -20000, false, true, 0, 4000, -1, 2000000, true },
        Refusal { "ReversedWithinTheMemory", -90000, -80000, false, true, 0, 4000, -1, 100000, true },
        Refusal { "ReversedReachingBackTooFar", -100000, -91000, false, true, 0, 4000, -1, 100000, false },
        Refusal { "RateThatIsNotANumber", -20000, -16000, false, false, 0, 4000, -1, 2000000, false }),
    [](const auto& info) { return info.param.name; });

TEST_F(StretchFarmTest, RefusesWhenAllJobsAreBusyOrNothingIsPrepared)
{
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(waitingJob(1000 + i), i);
    EXPECT_EQ(waitingJob(5000), -1);
    farm.release(17);
    EXPECT_EQ(waitingJob(5001), 17);

    StretchFarm unprepared;
    EXPECT_EQ(unprepared.acquire(stretched(0, 1000), 100000, 0, 1000, -1), -1);
    unprepared.release(0);
    float l = 1.0f, r = 1.0f;
    unprepared.read(0, 0, l, r);
    EXPECT_EQ(l, 0.0f);
}

// Speculation finds its own jobs again; a voice that needs the same segment takes the job over
// once its frames are recorded.
// Speculation may reserve frames that will be recorded by the time the answer starts; the worker
// waits until the memory has them.
TEST_F(StretchFarmTest, WorkerStartsASpeculativeJobOnlyOnceItsFramesAreRecorded)
{
    const int job = waitingJob();
    ASSERT_GE(job, 0);
    const int64_t notBefore = farm.jobs[static_cast<size_t>(job)]->notBefore.load();
    // Recording happens in blocks; the worker looks again when a block ends.
    record(memory, notBefore - 1 - memory.writePosition.load());
    farm.endBlock(512);
    std::this_thread::sleep_for(std::chrono::milliseconds(40)); // time to start it, if it would
    EXPECT_EQ(stateOf(farm, job), StretchFarm::jobQueued);
    record(memory, 1);
    farm.endBlock(512);
    EXPECT_TRUE(eventually([&] { return farm.jobs[static_cast<size_t>(job)]->produced.load() > 0; }));
}

TEST_F(StretchFarmTest, SpeculativeJobsAreFoundAgainAndClaimedByAVoice)
{
    const int64_t now = memory.writePosition.load();
    const Segment s = stretched(now - 30000, now - 20000);
    const int first = farm.acquire(s, now, 48000, 5000, 42);
    ASSERT_GE(first, 0);
    EXPECT_TRUE(farm.jobs[static_cast<size_t>(first)]->speculative);
    farm.jobs[static_cast<size_t>(first)]->claimed = false; // a new speculation pass
    EXPECT_EQ(farm.acquire(s, now, 48000, 5000, 42), first);
    EXPECT_TRUE(farm.jobs[static_cast<size_t>(first)]->claimed);
    EXPECT_NE(farm.acquire(s, now, 48000, 5000, 43), first); // another phrase's speculation

    farm.jobs[static_cast<size_t>(first)]->claimed = false;
    EXPECT_NE(farm.acquire(s, now, 0, 6000, -1), first); // longer than the job renders
    EXPECT_EQ(farm.acquire(s, now, 0, 5000, -1), first);
    EXPECT_FALSE(farm.jobs[static_cast<size_t>(first)]->speculative);
    EXPECT_EQ(generationOf(farm, first), 1u);
}

// A job read from its start runs at most 32512 frames ahead of the reader.
TEST_F(StretchFarmTest, WorkerKeepsWithinTheRingAheadOfTheReader)
{
    const int64_t now = memory.writePosition.load();
    const int job = farm.acquire(stretched(now - 380000, now - 100000, 1.0f, 3.0f), now, 0, 200000, -1);
    ASSERT_GE(job, 0);
    auto& j = *farm.jobs[static_cast<size_t>(job)];
    float l, r;
    for (int64_t reader : { 0, 5000, 40000 })
    {
        farm.beginBlock(false);
        farm.read(job, reader, l, r);
        farm.endBlock(512); // the worker looks again when the block ends
        ASSERT_TRUE(eventually([&] { return j.produced.load() > reader + 32512; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(30)); // give it time to overrun, if it would
        EXPECT_LE(j.produced.load(), reader + 32768) << "reader at " << reader;
    }
}

// The test plays the worker: it owns a running job and renders nothing until it chooses to. The
// audio thread waits for it within the budget, and once the block's budget is spent every further
// unready frame is silent at once.
TEST_F(StretchFarmTest, WaitBudgetIsHalfThePreviousBlockAndSpentOncePerBlock)
{
    farm.stop(); // the test is the worker from here on
    const int64_t now = memory.writePosition.load();
    const int job = farm.acquire(stretched(now - 200000, now - 190000), now, 0, 5000, -1);
    ASSERT_GE(job, 0);
    auto& j = *farm.jobs[static_cast<size_t>(job)];
    uint32_t word = j.state.load();
    ASSERT_TRUE(j.state.compare_exchange_strong(word, (word & ~3u) | StretchFarm::jobRunning));

    // The first block after preparation: half of 10 ms.
    farm.beginBlock(true);
    float l = 1.0f, r = 1.0f;
    auto t0 = std::chrono::steady_clock::now();
    farm.read(job, 0, l, r);
    EXPECT_GE(msSince(t0), 5.0);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(farm.waitedMs, 5.0);

    t0 = std::chrono::steady_clock::now();
    for (int d = 1; d <= 200; ++d)
        farm.read(job, d, l, r);
    EXPECT_LT(msSince(t0), 5.0); // two hundred waits would have taken a second
    EXPECT_EQ(l, 0.0f);

    // A block of 4800 frames: the next block may wait 50 ms.
    farm.endBlock(4800);
    EXPECT_EQ(farm.waitedMs, 0.0);
    EXPECT_EQ(farm.clock.load(), 4800);
    t0 = std::chrono::steady_clock::now();
    farm.read(job, 300, l, r);
    EXPECT_GE(msSince(t0), 50.0);
    EXPECT_EQ(farm.waitedMs, 50.0);

    // Offline the audio thread waits for the worker (up to 10 s) and gets the frame.
    farm.endBlock(480);
    farm.beginBlock(false);
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        farm.startJob(j);
        for (int chunk = 0; chunk < 2; ++chunk)
            farm.renderChunk(j);
    });
    t0 = std::chrono::steady_clock::now();
    farm.read(job, 400, l, r);
    const double waited = msSince(t0);
    worker.join();
    EXPECT_GE(waited, 150.0);
    EXPECT_NE(l, 0.0f);
    EXPECT_NEAR(farm.waitedMs, waited, 50.0);
}

// Reading, acquiring and releasing on the audio thread touch no heap.
TEST_F(StretchFarmTest, AudioThreadCallsDoNotAllocate)
{
    const int64_t now = memory.writePosition.load();
    farm.beginBlock(false);
    cskl::test::AllocationGuard guard;
    const int voice = farm.acquire(stretched(now - 100000, now - 90000), now, 0, 5000, -1);
    const int waiting = waitingJob();
    float l, r;
    for (int64_t d = 0; d < 3000; ++d)
        farm.read(waiting, d, l, r); // taken over: primed and rendered here
    for (int64_t d = 0; d < 3000; ++d)
        farm.read(voice, d, l, r);
    farm.release(voice);
    farm.release(waiting);
    farm.endBlock(512);
    EXPECT_EQ(guard.allocations(), 0u);
    EXPECT_EQ(guard.deallocations(), 0u);
}

// A simulated host: an audio thread records the memory block by block, reserves jobs for
// stretched segments as voices would, reads them sample by sample, takes over and releases,
// while the worker renders. Run under ThreadSanitizer it shows the hand-overs are race-free.
TEST(StretchFarmThreads, WorkerAndAudioThreadShareJobsSafely)
{
    Memory memory;
    prepareMemory(memory, 2000000, 100000);
    StretchFarm farm;
    farm.prepare(&memory, sampleRate);

    std::atomic<bool> finite { true };
    std::thread audio([&] {
        uint32_t dice = 12345;
        auto roll = [&](uint32_t below) {
            dice = dice * 1664525u + 1013904223u;
            return (dice >> 8) % below;
        };
        struct Reading
        {
            int job = -1;
            int64_t d = 0, length = 0;
        } readings[6];

        const float rates[] = { 0.5f, 1.0f, 2.0f, 1.25f };
        const float shifts[] = { 0.0f, 7.0f, 12.0f, -12.0f };
        for (int block = 0; block < 400; ++block)
        {
            farm.beginBlock(block % 50 != 0);
            const int64_t now = memory.writePosition.load();
            for (auto& reading : readings)
            {
                if (reading.job < 0 && roll(4) == 0)
                {
                    const int64_t length = 2000 + roll(20000);
                    const int64_t start = now - 60000 + roll(20000);
                    const bool speculate = roll(3) == 0;
                    const Segment s = stretched(start, start + 8000, rates[roll(4)], shifts[roll(4)], roll(2) == 0);
                    reading.job = farm.acquire(s, now, speculate ? 2000 : 0, length, speculate ? int64_t { 7 } : int64_t { -1 });
                    reading.d = 0;
                    reading.length = length;
                }
                if (reading.job >= 0)
                {
                    for (int i = 0; i < 256; ++i)
                    {
                        float l, r;
                        farm.read(reading.job, reading.d++, l, r);
                        if (! std::isfinite(l) || ! std::isfinite(r))
                            finite = false;
                    }
                    if (reading.d >= reading.length || roll(40) == 0)
                    {
                        farm.release(reading.job);
                        reading.job = -1;
                    }
                }
            }
            record(memory, 256);
            farm.endBlock(256);
        }
        for (auto& reading : readings)
            farm.release(reading.job);
    });
    audio.join();
    EXPECT_TRUE(finite.load());
    farm.stop();
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(stateOf(farm, i), StretchFarm::jobFree);
}

} // namespace
} // namespace wnd::dsp::test
