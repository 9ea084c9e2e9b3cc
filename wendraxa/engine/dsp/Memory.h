#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace wnd::dsp
{

// The rolling stereo memory of the input. Positions count every frame ever written; position q
// lives in ring slot q mod frames. The ring is one second longer than the longest memory, so a
// frame that just left the memory is not overwritten while a reader still finishes with it.
// A coarse ring of 20 ms peaks lets the editor draw the memory without reading the samples.
//
// Only the audio thread writes. The editor reads the published atomics; the stretch worker
// reads samples the audio thread has already written.
class Memory
{
public:
    Memory();

    // Sizes the ring for the rate (48 kHz when the rate is not positive), clears it and empties
    // the memory, then sets the capacity for memorySeconds. Allocates; not for the audio thread.
    void prepare(double rate, double memorySeconds);

    // The memory reaches back memorySeconds, limited to 1 frame .. 60 s; a smaller memory
    // forgets the oldest frames at once.
    void setCapacity(double memorySeconds) noexcept;

    // Writes one frame at writePosition and advances it (nothing while frozen or unprepared).
    void write(float left, float right) noexcept;

    // Forgets everything held; the samples stay in the ring but are no longer admitted.
    void empty() noexcept;

    // How many frames before position t are valid.
    int64_t held(int64_t t) const noexcept
    {
        if (writePosition.load(std::memory_order_acquire) <= t)
            return fill.load(std::memory_order_relaxed);
        const int64_t count = t - lastWritePosition.load(std::memory_order_relaxed) + lastFill.load(std::memory_order_relaxed);
        return std::clamp(count, int64_t{0}, capacity.load(std::memory_order_relaxed));
    }

    // Whether frame q can be read at time t, and its value (silence when it cannot).
    bool readable(int64_t q, int64_t t) const noexcept { return frames != 0 && q >= 0 && q < t && q >= t - held(t); }
    float read(int channel, int64_t q, int64_t t) const noexcept { return readable(q, t) ? sampleAt(channel, q) : 0.0f; }

    // Both channels of frame q as read at time t, silence when it cannot be read: one check and
    // one ring slot for the pair. Inline: the voices read a frame per sample. For the writing
    // thread only: the slot is counted back from the write slot instead of divided out.
    void readFrame(int64_t q, int64_t t, float& left, float& right) const noexcept
    {
        if (!readable(q, t))
        {
            left = right = 0.0f;
            return;
        }
        const int64_t back = writePosition.load(std::memory_order_relaxed) - q;
        int64_t slot = writeSlot - back;
        if (back <= 0 || back > frames)
            slot = slotOf(q);
        else if (slot < 0)
            slot += frames;
        frameAtSlot(slot, left, right);
    }

    // The oldest position readable at time t (readable: oldest(t) <= q < t, and q >= 0), for
    // readers that test many frames at one time.
    int64_t oldest(int64_t t) const noexcept { return t - held(t); }

    // Set by prepare on the host's thread and read by the editor while it paints: atomics, and
    // the peak ring is allocated once, at a size that fits every rate, so a paint never reads a
    // freed ring.
    static constexpr int kPeakSlots = 3072;
    std::atomic<double> sampleRate{48000.0};
    int frames = 0;
    std::atomic<int64_t> capacity{0};
    std::atomic<bool> frozen{false};
    std::atomic<int64_t> lastWritePosition{0};
    std::atomic<int64_t> lastFill{0};
    std::atomic<int64_t> writePosition{0};
    std::atomic<int64_t> fill{0};
    std::unique_ptr<std::atomic<float>[]> peaks; // kPeakSlots entries, peakCount of them in use
    std::atomic<int> peakCount{0};
    std::atomic<int> blockLength{960};
    int blockCount = 0;
    float blockPeak = 0.0f;
    std::atomic<int64_t> peakPosition{0};
    std::atomic<int64_t> peakFill{0};

    // The sample at ring slot q mod frames, for readers that checked readable() themselves.
    float sampleAt(int channel, int64_t q) const noexcept { return samples[channel & 1][static_cast<size_t>(q % frames)]; }

    // Ring slot of position q >= 0, and both channels at a slot, for readers that walk the ring
    // slot by slot instead of dividing for every frame.
    int64_t slotOf(int64_t q) const noexcept { return q % frames; }
    void frameAtSlot(int64_t slot, float& left, float& right) const noexcept
    {
        left = samples[0][static_cast<size_t>(slot)];
        right = samples[1][static_cast<size_t>(slot)];
    }

private:
    int64_t capacityLimit() const noexcept;

    std::vector<float> samples[2];
    int64_t writeSlot = 0; // writePosition mod frames, kept by the writer
    bool bufferClear = true;
};

} // namespace wnd::dsp
