/*
 * Keeps the latest stereo frames in a ring, with the peak level of each 20 ms block beside them.
 * Positions count up while slots wrap, and writeSlot stays equal to writePosition modulo frames,
 * so the two must be reset together. write stores the frame first and publishes the new position
 * last. Capacity, fill and peakFill only limit how much counts as held, so shrinking or emptying
 * the memory touches no samples.
 */
#include "Memory.h"

#include <algorithm>
#include <cmath>

namespace wnd::dsp
{

Memory::Memory() : peaks(std::make_unique<std::atomic<float>[]>(static_cast<size_t>(kPeakSlots)))
{
    for (int i = 0; i < kPeakSlots; ++i)
        peaks[i].store(0.0f, std::memory_order_relaxed);
}

void Memory::prepare(double rate, double memorySeconds)
{
    const double newRate = rate > 0.0 ? rate : 48000.0;
    sampleRate.store(newRate, std::memory_order_relaxed);
    // One second more than capacityLimit allows: at 48 kHz, 2928000 slots for at most 2880000 held
    // frames, so the slot being overwritten lies outside the held span.
    frames = static_cast<int>(std::ceil(61.0 * newRate));

    for (auto& channel : samples)
    {
        // Storage is allocated anew only when the frame count changes; bufferClear saves the fill
        // when nothing was written since the last clearing.
        if (static_cast<int>(channel.size()) != frames)
        {
            channel.assign(static_cast<size_t>(frames), 0.0f);
            channel.shrink_to_fit();
        }
        else if (!bufferClear)
        {
            std::fill(channel.begin(), channel.end(), 0.0f);
        }
    }
    bufferClear = true;

    // 960 frames at 48 kHz; at least 1, because it is used as a divisor.
    const int length = std::max(1, static_cast<int>(std::llround(0.02 * newRate)));
    blockLength.store(length, std::memory_order_relaxed);
    // 3,052 at the usual rates; only rates far below any audio rate would need more.
    peakCount.store(std::min(kPeakSlots, frames / length + 2), std::memory_order_relaxed);
    for (int i = 0; i < kPeakSlots; ++i)
        peaks[i].store(0.0f, std::memory_order_relaxed);

    writePosition.store(0);
    writeSlot = 0;
    fill.store(0);
    peakPosition.store(0);
    peakFill.store(0);
    lastWritePosition.store(0);
    lastFill.store(0);
    blockCount = 0;
    blockPeak = 0.0f;
    // Comes last because it reads the new sample rate and block length.
    setCapacity(memorySeconds);
}

int64_t Memory::capacityLimit() const noexcept
{
    return static_cast<int64_t>(std::ceil(60.0 * sampleRate.load(std::memory_order_relaxed)));
}

void Memory::setCapacity(double memorySeconds) noexcept
{
    const auto limit = capacityLimit();
    // Clamped before rounding so that no value, however large, overflows the conversion.
    const double wanted = std::isfinite(memorySeconds) ? memorySeconds * sampleRate.load(std::memory_order_relaxed) : 1.0;
    const auto frameCount = std::clamp(static_cast<int64_t>(std::llround(std::clamp(wanted, 0.0, static_cast<double>(limit)))),
                                       int64_t{1}, limit);
    // 10 s at 48 kHz gives 480000 frames and 500 peak blocks; 0 or a non-finite value gives 1
    // frame. Shrinking cuts the fill at once, while growing brings nothing back: the fill rises
    // only with new writes.
    capacity.store(frameCount, std::memory_order_relaxed);

    if (fill.load(std::memory_order_relaxed) > frameCount)
        fill.store(frameCount, std::memory_order_relaxed);
    const int64_t peakLimit = frameCount / blockLength.load(std::memory_order_relaxed);
    if (peakFill.load(std::memory_order_relaxed) > peakLimit)
        peakFill.store(peakLimit, std::memory_order_relaxed);
}

void Memory::write(float left, float right) noexcept
{
    if (frames == 0 || frozen.load(std::memory_order_relaxed))
        return;

    bufferClear = false;
    const int64_t position = writePosition.load(std::memory_order_relaxed);
    const int64_t filled = fill.load(std::memory_order_relaxed);
    lastWritePosition.store(position, std::memory_order_relaxed);
    lastFill.store(filled, std::memory_order_relaxed);

    const auto slot = static_cast<size_t>(writeSlot);
    samples[0][slot] = left;
    samples[1][slot] = right;
    if (++writeSlot >= frames)
        writeSlot = 0;

    blockPeak = std::max({blockPeak, std::fabs(left), std::fabs(right)});
    const int length = blockLength.load(std::memory_order_relaxed);
    if (++blockCount >= length)
    {
        // With 3052 slots, block 3052 lands on slot 0 again. The peak is stored before the count
        // is released, so a reader that acquires the new count also finds the peak.
        const int64_t block = peakPosition.load(std::memory_order_relaxed);
        peaks[static_cast<size_t>(block % peakCount.load(std::memory_order_relaxed))].store(blockPeak, std::memory_order_relaxed);
        blockCount = 0;
        blockPeak = 0.0f;
        peakPosition.store(block + 1, std::memory_order_release);
        const int64_t cap = capacity.load(std::memory_order_relaxed);
        peakFill.store(std::min(cap / length, peakFill.load(std::memory_order_relaxed) + 1), std::memory_order_relaxed);
    }

    fill.store(std::min(capacity.load(std::memory_order_relaxed), filled + 1), std::memory_order_relaxed);
    // Release: a reader that sees the new position also sees the frame written there.
    writePosition.store(position + 1, std::memory_order_release);
}

// The ring and writePosition stay as they are, so later frames continue the numbering; the counts
// of held frames and blocks drop to 0, and a partly filled peak block starts over.
void Memory::empty() noexcept
{
    lastFill.store(0, std::memory_order_relaxed);
    lastWritePosition.store(writePosition.load(std::memory_order_relaxed), std::memory_order_relaxed);
    fill.store(0, std::memory_order_relaxed);
    peakFill.store(0, std::memory_order_relaxed);
    blockCount = 0;
    blockPeak = 0.0f;
}

} // namespace wnd::dsp
