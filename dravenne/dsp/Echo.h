#pragma once

#include "Biquad.h"
#include "Ramp.h"

#include <cstdint>
#include <vector>

namespace dvn
{

// The sixth stage: a slapback-to-short echo on a send. One amount lengthens the time (100 ms to
// 350 ms, gliding), raises the feedback and the return level; the repeats are band-limited
// (150 Hz to 4.5 kHz) and soft-limited in the loop. The line always runs.
class Echo
{
public:
    void prepare(double sampleRate);
    void clear() noexcept;

    // Feeds n samples of `send` into the line and writes the return into `out`.
    void process(const float* send, float* out, int n) noexcept;

    Ramp ramp;

    // The derived values, for the amount last seen.
    float targetDelaySamples() const noexcept { return targetDelay; }
    float feedbackGain() const noexcept { return feedback; }
    float returnLevel() const noexcept { return level; }

private:
    // Samples taken in one go: the reads of a stretch first, then its writes, so a stretch stays
    // shorter than the shortest delay (0.1 s).
    static constexpr int stretch = 64;

    void derive(float amount) noexcept;
    void processStretch(const float* send, float* out, int n) noexcept;

    double sampleRate = 48000.0;
    std::vector<float> line;
    std::uint64_t writeIndex = 0;
    float currentDelay = 4800.0f, delaySmoothing = 0.0f, targetDelay = 4800.0f;
    float feedback = 0.0f, level = 0.0f, lastAmount = -1.0f;
    Biquad highPass, lowPass;
    int stretchLength = stretch;
    float repeats[stretch] = {}, feedbacks[stretch] = {}, levels[stretch] = {}, shaped[stretch] = {};
};

} // namespace dvn
