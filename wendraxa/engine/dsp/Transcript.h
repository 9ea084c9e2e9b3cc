#pragma once

#include "Plan.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace wnd::dsp
{

// One slot of the transcript: the number of the answer it holds (-1 while it is being written
// and before the first answer) and that answer's plan, kept as atomic words so that a reader
// copying it while the audio thread rewrites it reads torn words at worst, never undefined ones.
struct TranscriptEntry
{
    static_assert(std::is_trivially_copyable_v<Plan>);
    static constexpr size_t kWords = (sizeof(Plan) + sizeof(uint64_t) - 1) / sizeof(uint64_t);

    std::atomic<int64_t> sequence{-1};
    std::array<std::atomic<uint64_t>, kWords> plan{};
};

// The last eight answers, written by the audio thread and read by the editor and the replay
// without locks: a sequence lock per slot. Answer n lives in slot n mod 8; a reader's copy is
// valid only when the slot held n both before and after the copy.
class Transcript
{
public:
    static constexpr int kSlots = 8;

    // Marks every slot empty.
    void clear() noexcept
    {
        for (auto& entry : entries)
            entry.sequence.store(-1, std::memory_order_release);
    }

    // Audio thread only.
    void write(int64_t number, const Plan& plan) noexcept
    {
        auto& entry = slotOf(number);
        uint64_t words[TranscriptEntry::kWords] = {};
        std::memcpy(words, &plan, sizeof(Plan));

        entry.sequence.store(-1, std::memory_order_relaxed);
        // No word of the new plan may become visible before the slot reads as busy.
        std::atomic_thread_fence(std::memory_order_release);
        for (size_t i = 0; i < TranscriptEntry::kWords; ++i)
            entry.plan[i].store(words[i], std::memory_order_relaxed);
        entry.sequence.store(number, std::memory_order_release);
    }

    // Copies answer number into plan and returns true when the slot holds that answer whole;
    // leaves plan unchanged and returns false otherwise. Any thread.
    bool read(int64_t number, Plan& plan) const noexcept
    {
        if (number < 0)
            return false;
        const auto& entry = slotOf(number);
        if (entry.sequence.load(std::memory_order_acquire) != number)
            return false;

        uint64_t words[TranscriptEntry::kWords];
        for (size_t i = 0; i < TranscriptEntry::kWords; ++i)
            words[i] = entry.plan[i].load(std::memory_order_relaxed);
        // The words must be read before the second look at the sequence.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (entry.sequence.load(std::memory_order_relaxed) != number)
            return false;

        std::memcpy(&plan, words, sizeof(Plan));
        return true;
    }

    // The number of the answer a slot holds, -1 when none or while it is being written.
    int64_t sequenceOf(int slot) const noexcept { return entries[static_cast<size_t>(slot & (kSlots - 1))].sequence.load(std::memory_order_acquire); }

    std::array<TranscriptEntry, kSlots> entries;

private:
    TranscriptEntry& slotOf(int64_t number) noexcept { return entries[static_cast<size_t>(number & (kSlots - 1))]; }
    const TranscriptEntry& slotOf(int64_t number) const noexcept { return entries[static_cast<size_t>(number & (kSlots - 1))]; }
};

} // namespace wnd::dsp
