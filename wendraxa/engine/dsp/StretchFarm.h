#pragma once

#include "wendraxa/engine/dsp/Memory.h"
#include "wendraxa/engine/dsp/Plan.h"
#include "wendraxa/engine/dsp/StretchRender.h"
#include "wendraxa/engine/dsp/WakeSignal.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace wnd::dsp
{

// The background worker that renders transposed and stretched segments ahead of the audio thread:
// a pool of render jobs, each turning one segment into a stereo ring of rendered frames.
//
// A job's state word is its only hand-over point: low 2 bits free / queued / running (the worker
// owns it) / held (the audio thread owns it), upper 30 bits a generation that grows with every
// reservation, so a compare-and-swap prepared on a job that has since been released and reserved
// again fails. Whoever wins a compare-and-swap, or stores a state it alone holds, owns the job's
// render state and rings; fields set before a state is published travel with it.
//
// Audio thread: acquire, release, read (with take-over and hand-back), beginBlock, endBlock.
// None of them allocates or locks; read waits for the worker only within the block's budget.
class StretchFarm
{
public:
    static constexpr int poolSize = 32;
    static constexpr int64_t ringFrames = 32768;
    static constexpr int64_t chunk = Stretcher::chunk;
    static constexpr int64_t lookAhead = ringFrames - chunk; // the furthest the worker runs ahead of the reader
    static constexpr double offlineBudgetMs = 10000.0;
    static constexpr const char* threadName = "Wendraxa stretch";

    enum : uint32_t
    {
        jobFree = 0,
        jobQueued = 1,
        jobRunning = 2,
        jobHeld = 3,
        stateBits = 3
    };

    struct Job
    {
        std::atomic<uint32_t> state { jobFree };
        std::atomic<bool> cancel { false };      // released while the worker owned it
        std::atomic<int64_t> produced { 0 };     // frames written into the rings
        std::atomic<int64_t> consumed { 0 };     // offset the reading lane last asked for
        std::atomic<int64_t> total { 0 };        // frames to produce: the length asked + one chunk
        std::atomic<int64_t> deadline { 0 };     // clock value at which the first frame is needed
        std::atomic<int64_t> notBefore { 0 };    // memory write position the job waits for
        Segment segment;
        bool speculative = false; // reserved by speculation and not yet claimed by a voice
        bool claimed = false;     // found or created by the current speculation pass
        int64_t tag = -1;         // the speculated phrase's start, -1 for a voice's reservation
        std::atomic<bool> attached { false }; // a lane is reading the job
        StretchRender render;
        std::vector<float> ringL, ringR;
        float chunkL[chunk] {}, chunkR[chunk] {};
    };

    StretchFarm() = default;
    ~StretchFarm();

    StretchFarm(const StretchFarm&) = delete;
    StretchFarm& operator=(const StretchFarm&) = delete;

    // With the worker stopped: points at the memory, rebuilds the pool for the sample rate (48 kHz
    // when not positive) and starts the worker. Allocates; not for the audio thread.
    void prepare(const Memory* memory, double sampleRate);

    // Ends the worker thread and frees every job (kept allocated for the next prepare).
    void stop();
    bool isRunning() const noexcept { return thread.joinable(); }

    // Reserves a job that renders `length` output frames of `segment` (plus one chunk), needed
    // `delay` samples after `now` (a memory position); `tag` is -1 for a voice and the phrase's
    // start for speculation. Returns the job's index, or -1 when no job can take it.
    int acquire(const Segment& segment, int64_t now, int64_t delay, int64_t length, int64_t tag) noexcept;

    // The one way a holder gives a job up. Does nothing for an index outside the pool.
    void release(int index) noexcept;

    // The frame at output offset d of job `index` for a reading lane: from the ring when ready,
    // rendered here when the worker has not started the job, else waited for within the block's
    // budget; silent when it cannot be had. False only then, when the worker was late: a frame
    // past the job's end, or of no job, is silence by right.
    bool read(int index, int64_t d, float& left, float& right) noexcept;

    // The block bookkeeping: whether the host renders in real time (at the block's start), and
    // at its end the clock, the budget base and the time waited.
    void beginBlock(bool isRealtime) noexcept { realtime.store(isRealtime, std::memory_order_relaxed); }
    void endBlock(int frames) noexcept;

    // Renders a job on the calling thread (which must own it): the priming and one chunk.
    void startJob(Job& job) noexcept;
    void renderChunk(Job& job) noexcept;

    static uint32_t generationOf(uint32_t word) noexcept { return word >> 2; }
    static uint32_t stateOf(uint32_t word) noexcept { return word & stateBits; }

    std::vector<std::unique_ptr<Job>> jobs;
    const Memory* memory = nullptr; // what jobs read
    std::atomic<bool> realtime { true };
    std::atomic<int64_t> clock { 0 };
    double sampleRate = 48000.0;
    double blockMs = 10.0;
    double waitedMs = 0.0;

private:
    void run();
    int pickJob(uint32_t& seen, bool& waitsForTime) noexcept;

    std::thread thread;
    // The worker sleeps until the audio thread gives it something to do: a reservation, a
    // release, a job handed back or waited for, or (when a job waits for input to be recorded
    // or for room in its ring) the end of a block.
    WakeSignal wakeUp;
    std::atomic<bool> wantsBlockEnds { false };
    std::atomic<bool> exiting { false };
};

} // namespace wnd::dsp
