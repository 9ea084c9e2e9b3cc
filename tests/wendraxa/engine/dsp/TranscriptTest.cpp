#include "wendraxa/engine/dsp/Transcript.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

using wnd::dsp::Plan;
using wnd::dsp::Transcript;

// A plan whose every field is derived from its number, so a mix of two plans shows.
Plan planNumbered(int64_t n)
{
    Plan plan;
    plan.count = static_cast<int>(n % 16) + 1;
    plan.snippets = plan.count;
    plan.answer = n;
    plan.dropped = static_cast<uint32_t>(n * 7);
    plan.repeated = static_cast<uint32_t>(n * 13);
    plan.shuffled = n % 2 == 0;
    plan.phraseReversed = n % 3 == 0;
    for (int i = 0; i < Plan::maxSegments; ++i)
    {
        auto& s = plan.segments[static_cast<size_t>(i)];
        s.start = n * 1000 + i;
        s.end = n * 1000 + i + 500;
        s.source = static_cast<int>(n % 1000) + i;
        s.pieces = static_cast<int>(n % 5) + 1;
        s.semitones = static_cast<float>(n % 24);
        s.rate = static_cast<float>(n % 100) * 0.25f;
        s.cutoff = static_cast<float>(n);
        s.filter = static_cast<int>(n % 3);
        s.reversed = s.displaced = s.swell = s.repeat = n % 2 == 1;
    }
    return plan;
}

bool isWhole(const Plan& plan, int64_t n)
{
    const Plan expected = planNumbered(n);
    if (plan.count != expected.count || plan.snippets != expected.snippets || plan.answer != n || plan.dropped != expected.dropped
        || plan.repeated != expected.repeated || plan.shuffled != expected.shuffled || plan.phraseReversed != expected.phraseReversed)
        return false;
    for (int i = 0; i < Plan::maxSegments; ++i)
    {
        const auto& a = plan.segments[static_cast<size_t>(i)];
        const auto& b = expected.segments[static_cast<size_t>(i)];
        if (a.start != b.start || a.end != b.end || a.source != b.source || a.pieces != b.pieces || a.semitones != b.semitones
            || a.rate != b.rate || a.cutoff != b.cutoff || a.filter != b.filter || a.reversed != b.reversed || a.repeat != b.repeat)
            return false;
    }
    return true;
}

TEST(Transcript, HoldsTheLastEightAnswersByNumber)
{
    Transcript transcript;
    transcript.clear();
    Plan plan;
    EXPECT_FALSE(transcript.read(1, plan));
    EXPECT_FALSE(transcript.read(0, plan));

    for (int64_t n = 1; n <= 20; ++n)
        transcript.write(n, planNumbered(n));

    for (int64_t n = 13; n <= 20; ++n)
    {
        ASSERT_TRUE(transcript.read(n, plan)) << n;
        EXPECT_TRUE(isWhole(plan, n)) << n;
    }
    const Plan untouched = planNumbered(99);
    plan = untouched;
    for (int64_t gone : {1, 5, 12, 21, -3})
    {
        EXPECT_FALSE(transcript.read(gone, plan)) << gone;
        EXPECT_TRUE(isWhole(plan, 99)); // a failed read leaves the copy alone
    }

    // Numbering restarts after a sync start: slot 3 now holds a newer answer 3.
    transcript.write(3, planNumbered(3));
    ASSERT_TRUE(transcript.read(3, plan));
    EXPECT_TRUE(isWhole(plan, 3));
    EXPECT_FALSE(transcript.read(19, plan));
    EXPECT_EQ(transcript.sequenceOf(3), 3);
}

TEST(Transcript, WritingNeverAllocates)
{
    Transcript transcript;
    const Plan plan = planNumbered(4);
    Plan copy;
    cskl::test::AllocationGuard guard;
    for (int64_t n = 1; n < 1000; ++n)
    {
        transcript.write(n, plan);
        ASSERT_TRUE(transcript.read(n, copy));
    }
    EXPECT_EQ(guard.allocations(), 0u);
}

// The editor reads while the audio thread writes: every copy that passes the sequence check must
// be one whole plan. Run under ThreadSanitizer this also shows the ring has no data race. The
// writer goes on until the reader has taken a number of copies while it wrote: on a busy machine
// the reader's thread may not run at all before a fixed number of writes is over.
TEST(TranscriptThreads, ReaderNeverSeesATornAnswer)
{
    Transcript transcript;
    transcript.clear();
    std::atomic<int64_t> answerCount{0};
    std::atomic<int64_t> accepted{0};
    std::atomic<bool> done{false};
    constexpr int64_t kAnswers = 200000;
    constexpr int64_t kCopies = 20000;
    constexpr int64_t kMostAnswers = 50 * kAnswers; // ends the run if the reader never accepts a copy

    std::thread writer([&]
    {
        for (int64_t n = 1; n <= kMostAnswers && (n <= kAnswers || accepted.load(std::memory_order_relaxed) < kCopies); ++n)
        {
            transcript.write(n, planNumbered(n));
            answerCount.store(n, std::memory_order_release);
        }
        done.store(true, std::memory_order_release);
    });

    int64_t torn = 0;
    std::thread reader([&]
    {
        Plan copy;
        while (!done.load(std::memory_order_acquire))
        {
            const int64_t latest = answerCount.load(std::memory_order_acquire);
            for (int64_t n = latest; n > latest - 8 && n >= 1; --n)
            {
                if (transcript.read(n, copy))
                {
                    accepted.fetch_add(1, std::memory_order_relaxed);
                    torn += isWhole(copy, n) ? 0 : 1;
                }
            }
        }
    });

    writer.join();
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GE(accepted.load(), kCopies);
}

} // namespace
