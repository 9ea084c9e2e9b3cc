/*
 * Checks a stereo ring of recent audio addressed by absolute frame positions, together with the
 * ring of block peaks kept beside it. After prepare has set the sizes, write stores a frame and
 * advances the write position, while the fill counts grow up to the current capacity. Reads name a
 * frame and the moment it is seen from, and give silence for frames outside what was held at that
 * moment. The tests write known values and compare reads, counters and peaks around the limits:
 * capacity, ring wrap, emptying and freezing.
 */
#include "wendraxa/engine/dsp/Memory.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{

using wnd::dsp::Memory;

// The first two fields go into prepare; the others are the sizes expected from it.
struct SizeCase
{
    double rate;
    double memorySeconds;
    int frames;
    int64_t capacity;
    int blockLength;
    int peakCount;
};

TEST(Memory, SizesFollowTheRateAndTheMemoryLength)
{
    // The ring is 61 s long whatever memory is asked for: 48000 * 61 = 2928000. Only the capacity
    // follows the requested seconds. A peak block is a fiftieth of a second, 960 frames at 48 kHz,
    // and the peak ring has two slots more than the blocks that fit: 2928000 / 960 + 2 = 3052.
    const SizeCase cases[] = {
        {48000.0, 30.0, 2928000, 1440000, 960, 3052},
        {48000.0, 60.0, 2928000, 2880000, 960, 3052},
        {48000.0, 75.0, 2928000, 2880000, 960, 3052},  // capped at 60 s
        {48000.0, 0.0, 2928000, 1, 960, 3052},         // at least one frame
        {0.0, 30.0, 2928000, 1440000, 960, 3052},      // no rate from the host: 48 kHz
        {-44100.0, 30.0, 2928000, 1440000, 960, 3052},
        {44100.0, 10.0, 2690100, 441000, 882, 3052},
        {96000.0, 30.0, 5856000, 2880000, 1920, 3052},
        {20.0, 30.0, 1220, 600, 1, 1222},               // a peak block is never shorter than a frame
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " memory " << c.memorySeconds);
        Memory memory;
        memory.prepare(c.rate, c.memorySeconds);
        EXPECT_EQ(memory.frames, c.frames);
        EXPECT_EQ(memory.capacity.load(), c.capacity);
        EXPECT_EQ(memory.blockLength.load(), c.blockLength);
        EXPECT_EQ(memory.peakCount.load(), c.peakCount);
        EXPECT_EQ(memory.writePosition.load(), 0);
        EXPECT_EQ(memory.fill.load(), 0);
    }
}

// The editor reads the peak ring while the host prepares: the ring is never reallocated.
TEST(Memory, ThePeakRingStaysInPlaceAcrossPreparesAtEveryRate)
{
    Memory memory;
    // Taken before the first prepare, so the peak ring must exist from construction on.
    const auto* ring = memory.peaks.get();
    ASSERT_NE(ring, nullptr);
    // The rates go up and down, so neither growing nor shrinking may move the ring. The count
    // stays at 3052 because the block length scales with the rate.
    for (const double rate : {44100.0, 96000.0, 48000.0, 192000.0, 22050.0, 88200.0})
    {
        memory.prepare(rate, 30.0);
        EXPECT_EQ(memory.peaks.get(), ring) << rate;
        EXPECT_EQ(memory.peakCount.load(), 3052) << rate;
        EXPECT_LE(memory.peakCount.load(), Memory::kPeakSlots);
    }
}

TEST(Memory, ShorterMemoryForgetsTheOldestFramesAtOnce)
{
    Memory memory;
    memory.prepare(48000.0, 60.0);
    // 20000 frames more than the 60 s capacity, so the fill has to stop at 2880000, which is 3000
    // peak blocks of 960.
    for (int i = 0; i < 2900000; ++i)
        memory.write(0.1f, -0.1f);
    EXPECT_EQ(memory.fill.load(), 2880000);
    EXPECT_EQ(memory.peakFill.load(), 3000);

    memory.setCapacity(10.0);
    EXPECT_EQ(memory.fill.load(), 480000);
    EXPECT_EQ(memory.peakFill.load(), 500);
    const int64_t now = memory.writePosition.load();
    // The oldest readable frame is exactly one capacity back; the one before it is already gone.
    EXPECT_TRUE(memory.readable(now - 480000, now));
    EXPECT_FALSE(memory.readable(now - 480001, now));
}

TEST(Memory, ReadsWhatWasWrittenAcrossTheRingWrapAndSilenceOutside)
{
    // At 100 Hz the ring is 6100 frames: writing 20000 frames wraps it three times.
    Memory memory;
    // 50 s at 100 Hz gives a capacity of 5000 frames, less than the ring, so some frames are
    // forgotten before they are overwritten.
    memory.prepare(100.0, 50.0);
    ASSERT_EQ(memory.frames, 6100);
    // Each frame holds its own position, negated on the right, so a wrong slot or swapped channels
    // show up. Floats hold whole numbers of this size exactly, which allows comparing for
    // equality.
    for (int q = 0; q < 20000; ++q)
        memory.write(static_cast<float>(q), static_cast<float>(-q));

    const int64_t now = memory.writePosition.load();
    ASSERT_EQ(now, 20000);
    ASSERT_EQ(memory.held(now), 5000);
    // The pair read finds its slot from the write position instead of dividing: the same frames.
    auto pair = [&memory](int64_t q, int64_t t) {
        // Start at 1 so that silence passes only if readFrame really writes the zeros.
        float l = 1.0f, r = 1.0f;
        memory.readFrame(q, t, l, r);
        return std::make_pair(l, r);
    };
    for (int64_t q = now - 5000; q < now; ++q)
    {
        ASSERT_EQ(memory.read(0, q, now), static_cast<float>(q)) << q;
        ASSERT_EQ(memory.read(1, q, now), static_cast<float>(-q)) << q;
        ASSERT_EQ(pair(q, now), std::make_pair(static_cast<float>(q), static_cast<float>(-q))) << q;
    }
    EXPECT_EQ(memory.read(0, now - 5001, now), 0.0f); // left the memory, still in the ring
    EXPECT_EQ(memory.read(0, now, now), 0.0f);         // not written yet
    EXPECT_EQ(memory.read(0, -1, now), 0.0f);
    for (const int64_t q : { now - 5001, now, int64_t { -1 } })
        EXPECT_EQ(pair(q, now), std::make_pair(0.0f, 0.0f)) << q;

    // Seen from the moment before the last write, the memory held what it held then.
    EXPECT_EQ(memory.held(now - 1), 5000);
    // Seen from 19999, the 5000 frames held are 14999 to 19998, so frame 14999 is readable again
    // although it is silent when seen from 20000.
    EXPECT_EQ(memory.read(0, now - 5001, now - 1), static_cast<float>(now - 5001));
    EXPECT_EQ(pair(now - 5001, now - 1), std::make_pair(static_cast<float>(now - 5001), static_cast<float>(5001 - now)));
    // The moment itself is excluded: frame 19999 has been written, but counts as not yet there
    // when seen from 19999.
    EXPECT_FALSE(memory.readable(now - 1, now - 1));
}

TEST(Memory, ForgetAdmitsNothingOlderThanTheNextFrame)
{
    Memory memory;
    memory.prepare(48000.0, 30.0);
    for (int i = 0; i < 5000; ++i)
        memory.write(0.5f, 0.5f);
    memory.empty();
    // The next frame written lands on this position, which makes it the oldest one that may be
    // read from now on.
    const int64_t forgottenAt = memory.writePosition.load();
    EXPECT_EQ(memory.held(forgottenAt), 0);
    EXPECT_EQ(memory.read(0, forgottenAt - 1, forgottenAt), 0.0f);

    memory.write(0.25f, 0.25f);
    const int64_t now = memory.writePosition.load();
    EXPECT_EQ(memory.held(now), 1);
    EXPECT_EQ(memory.read(0, forgottenAt, now), 0.25f);
    // The old frames held 0.5, so anything but zero here would mean that the growing fill had let
    // them back in.
    EXPECT_EQ(memory.read(0, forgottenAt - 1, now), 0.0f);
}

TEST(Memory, FrozenOrUnpreparedMemoryTakesNothing)
{
    Memory unprepared;
    // Without a prepare there is no room to write to, so the frame is dropped and the position
    // stays at 0.
    unprepared.write(1.0f, 1.0f);
    EXPECT_EQ(unprepared.writePosition.load(), 0);
    EXPECT_FALSE(unprepared.readable(0, 1));

    Memory memory;
    memory.prepare(48000.0, 30.0);
    // One frame goes in before the freeze, so the counts of 1 below show that freezing keeps what
    // is held and only refuses new frames.
    memory.write(1.0f, 1.0f);
    memory.frozen = true;
    memory.write(0.5f, 0.5f);
    EXPECT_EQ(memory.writePosition.load(), 1);
    EXPECT_EQ(memory.fill.load(), 1);
}

TEST(Memory, PeakRingHoldsTheLoudestSampleOfEveryBlock)
{
    Memory memory;
    memory.prepare(48000.0, 30.0);
    // 3062 blocks in 3052 slots: the last ten land in slots 0 to 9 again.
    const int blocks = memory.peakCount.load() + 10; // wraps the peak ring
    // The left peak changes from block to block and the right one is a constant -0.002, so the
    // expected value needs both channels and the absolute value. The right one wins where b % 900
    // is 0 or 1.
    for (int b = 0; b < blocks; ++b)
        for (int i = 0; i < memory.blockLength; ++i)
            memory.write(i == 100 ? 0.001f * static_cast<float>(b % 900) : 0.0f, i == 200 ? -0.002f : 0.0f);
    EXPECT_EQ(memory.peakPosition.load(), blocks);
    EXPECT_EQ(memory.peakFill.load(), 1500);
    // The 30 s capacity covers 1500 blocks of 20 ms, so only the newest 1500 are compared.
    for (int b = blocks - 1500; b < blocks; ++b)
        ASSERT_FLOAT_EQ(memory.peaks[static_cast<size_t>(b % memory.peakCount)].load(),
                        std::max(0.001f * static_cast<float>(b % 900), 0.002f)) << b;
}

TEST(Memory, WritingAndReadingNeverAllocate)
{
    Memory memory;
    memory.prepare(48000.0, 30.0);
    cskl::test::AllocationGuard guard;
    float sum = 0.0f;
    for (int i = 0; i < 100000; ++i)
    {
        // Switches the capacity on each frame to bring resizing under the guard too. Even 10 s is
        // 480000 frames, more than the loop writes, so nothing is forgotten.
        memory.setCapacity(i % 2 == 0 ? 30.0 : 10.0);
        memory.write(0.1f, 0.2f);
        // Frame i / 2 has been written by then, and i & 1 alternates the channels. The positive
        // sum checked below shows that the reads returned audio.
        sum += memory.read(i & 1, i / 2, memory.writePosition.load());
    }
    memory.empty();
    EXPECT_GT(sum, 0.0f);
    EXPECT_EQ(guard.allocations(), 0u);
}

} // namespace
