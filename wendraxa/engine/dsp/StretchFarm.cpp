#include "wendraxa/engine/dsp/StretchFarm.h"

#include "common/DenormalGuard.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <pthread.h>

namespace wnd::dsp
{

namespace
{
double milliseconds() noexcept
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool sameSegment(const Segment& a, const Segment& b) noexcept
{
    return a.start == b.start && a.end == b.end && a.reversed == b.reversed && a.semitones == b.semitones && a.rate == b.rate;
}
} // namespace

StretchFarm::~StretchFarm()
{
    stop();
    jobs.clear();
}

void StretchFarm::prepare(const Memory* source, double rate)
{
    stop();
    memory = source;
    sampleRate = rate > 0.0 ? rate : 48000.0;
    blockMs = 10.0;
    waitedMs = 0.0;

    jobs.clear();
    for (int i = 0; i < poolSize; ++i)
    {
        auto job = std::make_unique<Job>();
        job->render.configure(sampleRate);
        job->ringL.assign(static_cast<size_t>(ringFrames), 0.0f);
        job->ringR.assign(static_cast<size_t>(ringFrames), 0.0f);
        job->tag = -1;
        jobs.push_back(std::move(job));
    }

    exiting.store(false);
    wantsBlockEnds.store(false);
    wakeUp.drain();
    thread = std::thread([this] { run(); });
}

void StretchFarm::stop()
{
    if (thread.joinable())
    {
        exiting.store(true);
        wakeUp.post();
        // The worker looks at the request between chunks, so it ends within one chunk's work.
        thread.join();
    }
    for (auto& job : jobs)
        job->state.store(job->state.load(std::memory_order_relaxed) & ~stateBits, std::memory_order_release);
}

int StretchFarm::acquire(const Segment& segment, int64_t now, int64_t delay, int64_t length, int64_t tag) noexcept
{
    if (jobs.empty() || memory == nullptr)
        return -1;
    if (! std::isfinite(segment.rate) || segment.rate <= 0.0f || ! std::isfinite(segment.semitones))
        return -1;

    const int64_t need = length + chunk;

    // A job speculation reserved for the same segment serves again.
    for (int i = 0; i < static_cast<int>(jobs.size()); ++i)
    {
        Job& job = *jobs[static_cast<size_t>(i)];
        if (stateOf(job.state.load(std::memory_order_acquire)) == jobFree || ! job.speculative || job.claimed
            || job.cancel.load(std::memory_order_relaxed) || job.total.load(std::memory_order_relaxed) < need
            || ! sameSegment(job.segment, segment))
            continue;
        if (tag >= 0 ? job.tag == tag : job.notBefore.load(std::memory_order_relaxed) <= now)
        {
            if (tag < 0)
                job.speculative = false;
            else
                job.claimed = true;
            return i;
        }
    }

    const double rate = segment.rate;
    const int64_t outputs = chunk * ((length + 511) / chunk) + chunk;
    const int64_t input = std::llround(rate * static_cast<double>(outputs))
                          + jobs.front()->render.stretcher.seekLength(segment.rate) + 2;
    const int64_t first = segment.reversed ? segment.end - input : segment.start;
    const int64_t last = segment.reversed ? segment.end - 1 : segment.start + input;

    // The frames must still be held when the job plays out, and already recorded: by now for a
    // voice, by the time the answer starts for speculation.
    if (first < 0 || first < std::max(now - memory->held(now), now + delay + need - memory->capacity.load(std::memory_order_relaxed)))
        return -1;
    if (last >= (tag >= 0 ? now + delay : now))
        return -1;

    for (int i = 0; i < static_cast<int>(jobs.size()); ++i)
    {
        Job& job = *jobs[static_cast<size_t>(i)];
        const uint32_t word = job.state.load(std::memory_order_acquire);
        if (stateOf(word) != jobFree)
            continue;
        job.segment = segment;
        job.total.store(need, std::memory_order_relaxed);
        job.deadline.store(clock.load(std::memory_order_relaxed) + delay, std::memory_order_relaxed);
        job.speculative = job.claimed = (tag >= 0);
        job.tag = tag;
        job.notBefore.store(last + 1, std::memory_order_relaxed);
        job.attached.store(false, std::memory_order_relaxed);
        job.cancel.store(false, std::memory_order_relaxed);
        job.produced.store(0, std::memory_order_relaxed);
        job.consumed.store(0, std::memory_order_relaxed);
        job.state.store(((generationOf(word) + 1) << 2) | jobQueued, std::memory_order_release);
        // A job needed at once is rendered by the audio thread as it reads the first frame (a
        // worker woken for it would only make the reader wait for the priming); one needed later
        // goes to the worker now.
        if (delay > 0)
            wakeUp.post();
        return i;
    }
    return -1;
}

void StretchFarm::release(int index) noexcept
{
    if (index < 0 || index >= static_cast<int>(jobs.size()))
        return;
    Job& job = *jobs[static_cast<size_t>(index)];
    uint32_t word = job.state.load(std::memory_order_acquire);
    for (;;)
    {
        switch (stateOf(word))
        {
            case jobQueued:
                // The worker may take it meanwhile; then the word changed and we look again.
                if (job.state.compare_exchange_weak(word, word & ~stateBits, std::memory_order_acq_rel, std::memory_order_acquire))
                    return;
                continue;
            case jobRunning:
                // The worker frees it: at once, so that the job is soon free for the next
                // reservation.
                job.cancel.store(true, std::memory_order_release);
                wakeUp.post();
                return;
            case jobHeld:
                job.state.store(word & ~stateBits, std::memory_order_release);
                return;
            default:
                return;
        }
    }
}

// A job reads the memory ring without a check: acquire only reserves jobs whose frames the memory
// holds for as long as the job can be played.
namespace
{
// Reads memory frames for a job without a check. A job reads runs of neighbouring positions,
// forwards or (reversed) backwards, so the ring slot is stepped from the last one instead of
// divided out for every frame.
struct RingReader
{
    const Memory& memory;
    int64_t lastPosition = -2;
    int64_t lastSlot = 0;

    void operator()(int64_t q, float& l, float& r) noexcept
    {
        int64_t slot;
        if (q == lastPosition + 1)
            slot = lastSlot + 1 == memory.frames ? 0 : lastSlot + 1;
        else if (q == lastPosition - 1)
            slot = lastSlot == 0 ? memory.frames - 1 : lastSlot - 1;
        else
            slot = memory.slotOf(q);
        lastPosition = q;
        lastSlot = slot;
        memory.frameAtSlot(slot, l, r);
    }
};
} // namespace

void StretchFarm::startJob(Job& job) noexcept
{
    job.render.prime(job.segment, RingReader { *memory });
}

void StretchFarm::renderChunk(Job& job) noexcept
{
    job.render.renderChunk(RingReader { *memory }, job.chunkL, job.chunkR);
    const int64_t produced = job.produced.load(std::memory_order_relaxed);
    for (int64_t i = 0; i < chunk; ++i)
    {
        const auto slot = static_cast<size_t>((produced + i) % ringFrames);
        job.ringL[slot] = job.chunkL[i];
        job.ringR[slot] = job.chunkR[i];
    }
    job.produced.store(produced + chunk, std::memory_order_release);
}

bool StretchFarm::read(int index, int64_t d, float& left, float& right) noexcept
{
    left = right = 0.0f;
    if (index < 0 || index >= static_cast<int>(jobs.size()))
        return true;
    Job& job = *jobs[static_cast<size_t>(index)];
    if (d >= job.total.load(std::memory_order_relaxed))
        return true;

    job.consumed.store(d, std::memory_order_release);
    job.attached.store(true, std::memory_order_relaxed);

    auto ringFrame = [&] {
        const auto slot = static_cast<size_t>(d % ringFrames);
        left = job.ringL[slot];
        right = job.ringR[slot];
        return true;
    };

    if (job.produced.load(std::memory_order_acquire) > d)
        return ringFrame();

    uint32_t word = job.state.load(std::memory_order_acquire);
    if (stateOf(word) == jobQueued
        && job.state.compare_exchange_strong(word, (word & ~stateBits) | jobHeld, std::memory_order_acq_rel, std::memory_order_acquire))
    {
        word = (word & ~stateBits) | jobHeld;
        startJob(job);
    }

    if (stateOf(word) == jobHeld)
    {
        while (job.produced.load(std::memory_order_relaxed) <= d)
            renderChunk(job);
        // Back to the worker for the rest.
        job.state.store((word & ~stateBits) | jobRunning, std::memory_order_release);
        wakeUp.post();
        return ringFrame();
    }

    const double budget = realtime.load(std::memory_order_relaxed) ? 0.5 * blockMs : offlineBudgetMs;
    if (waitedMs >= budget)
        return false;
    wakeUp.post(); // the worker must not sleep through this
    const double started = milliseconds();
    for (;;)
    {
        const double elapsed = milliseconds() - started;
        if (job.produced.load(std::memory_order_acquire) > d)
        {
            waitedMs += elapsed;
            return ringFrame();
        }
        if (waitedMs + elapsed > budget)
        {
            waitedMs = budget;
            return false;
        }
        std::this_thread::yield();
    }
}

void StretchFarm::endBlock(int frames) noexcept
{
    clock.fetch_add(frames, std::memory_order_relaxed);
    blockMs = frames * 1000.0 / sampleRate;
    waitedMs = 0.0;
    if (wantsBlockEnds.load(std::memory_order_relaxed))
        wakeUp.post();
}

// The job whose rendered frames run out first on the clock, or -1; `seen` is its state word.
// `waitsForTime` tells whether a job waits for something only the passing blocks bring: input
// still to be recorded, or room in its ring as the reader moves on.
int StretchFarm::pickJob(uint32_t& seen, bool& waitsForTime) noexcept
{
    int best = -1;
    int64_t bestKey = 0;
    waitsForTime = false;
    const int64_t now = clock.load(std::memory_order_relaxed);
    const int64_t written = memory != nullptr ? memory->writePosition.load(std::memory_order_acquire) : 0;

    for (int i = 0; i < static_cast<int>(jobs.size()); ++i)
    {
        Job& job = *jobs[static_cast<size_t>(i)];
        const uint32_t word = job.state.load(std::memory_order_acquire);
        int64_t key = 0;
        switch (stateOf(word))
        {
            case jobRunning:
            {
                if (job.cancel.load(std::memory_order_acquire))
                {
                    job.cancel.store(false, std::memory_order_relaxed);
                    job.state.store(word & ~stateBits, std::memory_order_release);
                    continue;
                }
                const int64_t produced = job.produced.load(std::memory_order_relaxed);
                if (produced >= job.total.load(std::memory_order_relaxed))
                    continue;
                const int64_t consumed = job.consumed.load(std::memory_order_acquire);
                if (produced - consumed > lookAhead)
                {
                    waitsForTime = true;
                    continue; // one more chunk would overwrite frames not read yet
                }
                key = job.attached.load(std::memory_order_relaxed) ? now + (produced - consumed)
                                                                    : job.deadline.load(std::memory_order_relaxed) + produced;
                break;
            }
            case jobQueued:
                if (written < job.notBefore.load(std::memory_order_relaxed))
                {
                    waitsForTime = true;
                    continue;
                }
                key = job.deadline.load(std::memory_order_relaxed);
                break;
            case jobHeld:
                continue; // the audio thread posts when it hands the job back
            default:
                continue;
        }
        if (best < 0 || key < bestKey)
        {
            best = i;
            bestKey = key;
            seen = word;
        }
    }
    return best;
}

void StretchFarm::run()
{
    // Linux keeps 15 characters of a thread's name.
    char name[16] {};
    std::strncpy(name, threadName, sizeof name - 1);
    pthread_setname_np(pthread_self(), name);

    const cskl::ScopedDenormalGuard flushDenormals;

    while (! exiting.load(std::memory_order_acquire))
    {
        // Posts made from here on are for changes this look may miss: they end the next sleep.
        wakeUp.drain();
        uint32_t seen = 0;
        bool waitsForTime = false;
        const int winner = pickJob(seen, waitsForTime);

        if (winner < 0)
        {
            wantsBlockEnds.store(waitsForTime, std::memory_order_relaxed);
            if (! exiting.load(std::memory_order_acquire))
                wakeUp.wait();
            continue;
        }

        Job& job = *jobs[static_cast<size_t>(winner)];
        if (stateOf(seen) == jobQueued)
        {
            if (job.state.compare_exchange_strong(seen, (seen & ~stateBits) | jobRunning, std::memory_order_acq_rel,
                                                  std::memory_order_acquire))
                startJob(job);
        }
        else
        {
            renderChunk(job);
        }
    }
}

} // namespace wnd::dsp
