#pragma once

#include <atomic>

namespace bvx
{

// What a tape plug-in's audio thread publishes once per block for the reel and
// head displays of its two tape decks (index 0 Tape L, 1 Tape R). The displays
// read it on the message thread; each value is a single atomic.
struct TapeReadout
{
    std::atomic<float> tapeSpeed[2] { 1.0f, 1.0f };     // 1 is nominal speed
    std::atomic<bool> tapeActive[2] { true, true };     // false while the deck is muted
    std::atomic<float> headDelayMs[2] { 0.0f, 0.0f };   // modulated delay, without the fixed 23 samples

    // After a block: one deck's speed and head delay as it left them, and whether it sounds.
    void publish (int deck, float speed, float delayMs, bool active) noexcept
    {
        tapeSpeed[deck].exchange (speed);
        headDelayMs[deck].exchange (delayMs);
        tapeActive[deck].exchange (active);
    }
};

} // namespace bvx
