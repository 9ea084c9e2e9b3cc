#pragma once

#include "ModuleHead.h"

#include <atomic>

namespace pln
{

// What the editor shows of the running engine. The audio thread writes it at the end of every
// block (a few fields per chunk or sub-block) and the editor reads it without locks, so every
// field is an atomic used with relaxed order. `peaks` and `limitReduction` are maxima that the
// audio thread only raises; the editor takes them with an exchange against 0, so no maximum is
// missed between two editor ticks. Everything else may be one block old.
struct Readout
{
    std::atomic<float> levels[kModuleCount]{}; // on-level of each module in the louder rack
    std::atomic<float> tapeDisplay{0.0f};
    std::atomic<float> squashReduction{0.0f}; // gain reduction in dB / 18, 0..1
    std::atomic<float> phaseDisplay{0.0f};
    std::atomic<float> filterDisplay{0.0f};
    std::atomic<float> echoDisplay{0.0f};
    std::atomic<float> spaceDisplay{0.0f};
    std::atomic<float> panDisplay{0.0f};
    std::atomic<float> rotorDisplay{0.0f};
    std::atomic<float> kickLevel{0.0f};
    std::atomic<float> kaputt{0.0f};
    std::atomic<float> inputPeak{0.0f};       // largest input sample of the block's last chunk
    std::atomic<float> peaks[4]{};            // input L, input R, output L, output R since the last take
    std::atomic<float> crazy{0.0f};           // wobble strength shown
    std::atomic<float> crazyValues[13]{};     // the wobbled values, in law::crazy order
    std::atomic<double> ppq{0.0};
    std::atomic<int> heardOrder{0};
    std::atomic<float> heat{0.0f};
    std::atomic<bool> flipped[kModuleCount]{};
    std::atomic<int> swapIndex{-1};
    std::atomic<float> morphPosition{0.0f};
    std::atomic<float> heardMix{1.0f};
    std::atomic<float> rackBlend{0.0f};       // the rack crossfade seen from the edited slot
    std::atomic<int> kickModule{-1};
    std::atomic<int> kickTapeKind{0};
    std::atomic<bool> kickWasAccident{false};
    std::atomic<float> bpm{120.0f};
    std::atomic<float> beatsPerBar{4.0f};     // quarter notes per bar
    std::atomic<float> limitReduction{0.0f};  // largest limiter reduction in dB since the last take
    std::atomic<float> matchGainDb{0.0f};
    std::atomic<bool> ppqKnown{false};
    std::atomic<bool> rolling{false};
    std::atomic<double> hostPpq{0.0};
    std::atomic<double> hostBarStartPpq{0.0};
    std::atomic<bool> barStartKnown{false};
};

// Audio-thread writes of the readout: a plain store, and the raise of a maximum (a plain
// read-compare-write; a value raised between the editor's take and the write is at worst lost
// for one tick, which the meters tolerate).
template <typename T>
inline void publish(std::atomic<T>& field, T value)
{
    field.store(value, std::memory_order_relaxed);
}

inline void raise(std::atomic<float>& maximum, float value)
{
    if (value > maximum.load(std::memory_order_relaxed))
        maximum.store(value, std::memory_order_relaxed);
}

// A level in dB for the meters: 20 log10(x), floored at -60 (and -60 for x at or below 0).
float meterDb(float gain);

// Length of each analysis ring (frames); a power of two, indexed by the low 13 bits of the
// engine's `ringWrite`.
inline constexpr int kRingSize = 8192;

} // namespace pln
