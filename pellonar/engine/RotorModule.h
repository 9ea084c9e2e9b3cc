#pragma once

#include "ModuleHead.h"
#include "Rotary.h"
#include "SignalHelpers.h"

#include <array>

namespace pln
{

struct Settings;
struct Moment;

// Module 7: the rotating speaker. It fills the rotary speaker's settings from the sound's rotor
// values and the moment and crossfades the rotary's output with the input delayed by 4 samples.
// The 4-sample latency lines delay the signal also while the module is off; those 4 samples are
// part of the rack's latency.
struct RotorState : ModuleHead
{
    static constexpr int kLatency = 4;
    static constexpr int kScratch = 32; // the largest sub-block

    tvq::Settings record;
    tvq::Rotary rotary; // with its room
    DelayLine latencyLeft;
    DelayLine latencyRight;
    std::array<float, kScratch> wetLeft{};
    std::array<float, kScratch> wetRight{};

    void prepare(double sampleRate);
    void reset();
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

    // One rotor's part of a paired run: its sound's settings, buffers and on-levels.
    struct Call
    {
        const Settings& settings;
        float* left;
        float* right;
        float levelStart, levelEnd;
    };

    // Two rotors (the two racks') over the same sub-block: each does exactly what its own run
    // would, and where both are on their rotaries run as a pair (see Rotary::processPair).
    static void runPair(RotorState& a, const Call& callA, RotorState& b, const Call& callB, int count,
                        const Moment& moment);

private:
    void fillRecord(const Settings& settings, const Moment& moment);
    void passDelayed(float* left, float* right, int count);
    // Fills the record; off, it passes the block through the latency lines and says false; on, it
    // wakes the rotary if it slept and hands it the record.
    bool start(const Settings& settings, float* left, float* right, int count, const Moment& moment, float levelStart,
               float levelEnd);
    void runChunks(float* left, float* right, int count, float levelStart, float levelEnd);
    void crossfadeChunk(float* left, float* right, int start, int chunk, int count, float levelStart, float levelEnd);
};

} // namespace pln
