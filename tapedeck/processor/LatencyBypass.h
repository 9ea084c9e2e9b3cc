#pragma once

#include <array>

// The signal the host hears while it bypasses the plug-in: the input delayed by
// exactly the reported latency, so bypassing never shifts the audio in time.
// Fixed size, so nothing is allocated anywhere; the block function keeps it fed
// with the latest input, so switching to bypass continues from the live signal.
class LatencyBypass
{
public:
    static constexpr int delaySamples = 23;

    void clear() noexcept;

    // Remembers the input without producing output (called while processing normally).
    void remember (const float* inL, const float* inR, int numSamples) noexcept;

    // Replaces each channel's samples by the input of delaySamples earlier, in place.
    // right may alias left's source: a mono input is passed as the same pointer twice.
    // outR may be null (a mono output).
    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;

private:
    std::array<float, delaySamples> left {}, right {};
    int position = 0; // the oldest sample, next to be read
};
