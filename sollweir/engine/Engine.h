#pragma once

#include "sollweir/engine/FrameRing.h"
#include "common/LinearRamp.h"
#include "sollweir/engine/Xorshift32.h"

#include <array>
#include <cstdint>

namespace slw
{
// The sound of Sollweir: a random "tide" pushes the delay of a simulated 1024-stage bucket-brigade
// line up and down, so the signal through it wobbles in pitch; the delayed signal is band-limited,
// saturated, passed through a low-pass gate that opens with the input level and mixed with the dry
// input. Every 10 ms a frame of the tide's state goes into a lock-free ring for the display.
//
// Plain C++ and single precision throughout. prepare() and reset() run while processing is
// stopped; process() runs on the audio thread and never allocates; readFrames() is the only call
// another thread makes.
class Engine
{
public:
    using Frame = slw::Frame;

    // The six parameter values, raw 0..1, copied in before every block.
    struct Settings
    {
        float rate = 0.22f;
        float damp = 0.18f;
        float depth = 1.0f;
        float lpg = 0.5f;
        float mix = 1.0f;
        float volume = 0.5f;
    };

    static constexpr int stages = 1024;

    Settings settings;
    // 0: every prepare draws a fresh seed. Any other value repeats the same tide.
    std::uint32_t seed = 0;

    void prepare(double sampleRate);
    void reset();
    // Processes channels 0 and 1 (as far as runningChannels reaches) in place, then copies
    // channel 0 into outputs from min(runningChannels, 2) up to numChannels. With no running
    // channel every output is cleared.
    void process(float* const* channels, int numChannels, int numSamples, int runningChannels) noexcept;
    // Message thread: pops up to maxFrames waiting frames, oldest first.
    int readFrames(Frame* out, int maxFrames) noexcept { return frames.pop(out, maxFrames); }

    double getSampleRate() const noexcept { return sampleRate; }
    int getFrameInterval() const noexcept { return frameInterval; }

private:
    struct Biquad
    {
        float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float z1 = 0, z2 = 0;

        void setLowPass(float cutoff, float sampleRate, float slope) noexcept;
        float process(float v) noexcept
        {
            const float y = b0 * v + z1;
            z1 = b1 * v - a1 * y + z2;
            z2 = b2 * v - a2 * y;
            return y;
        }
        // Filters a run in place.
        void process(float* samples, int count) noexcept;
        // Filters a run in place here and another run in other, both with these coefficients
        // (the two lines always share them), interleaved so that the two recursions overlap.
        void processPair(Biquad& other, float* samples, float* otherSamples, int count) noexcept;
    };

    struct Channel
    {
        std::array<float, stages> stage{};
        int index = 0;
        float progress = 0.0f;
        float held = 0.0f;
        float previousInput = 0.0f;
        float sampleRate = 48000.0f;
        Biquad input, output;
    };

    struct Gate
    {
        float sampleRate = 48000.0f;
        float z1 = 0.0f, z2 = 0.0f;

        // Two integrators in a row over a run in place, g per sample.
        void process(const float* g, float* samples, int count) noexcept;
        void processPair(Gate& other, const float* g, float* samples, float* otherSamples, int count) noexcept;
    };

    struct Tide
    {
        Xorshift32 random;
        float period = 0.0f;
        float countdown = 0.0f;
        float hold = 0.0f;
        float minimumHold = 0.0f;
        float holdLength = 0.0f;
        bool bounced = false;
        float target = 0.0f;
    };

    // The tide's events for one sample; returns where the tide heads, the target times the depth weight.
    float stepTide(float depthWeight) noexcept;
    // The line over a run: ticks per sample, and 1 / ticks.
    static void bucketBrigade(Channel& line, const float* in, const float* ticks, const float* perTick, float* out,
                              int count) noexcept;
    void bucketBrigadePair(const float* inA, const float* inB, const float* ticks, const float* perTick, float* outA,
                           float* outB, int count) noexcept;

    double sampleRate = 48000.0;
    Tide tide;
    std::array<Channel, 2> lines;
    std::array<Gate, 2> gates;
    cskl::LinearRamp depthRamp, mixRamp, gainRamp, lpgRamp;

    float stage1 = 0.0f, stage2 = 0.0f;
    float envelope = 0.0f, openness = 0.0f;
    float clock = static_cast<float>(stages) / 0.010000001f;
    float slowLevel = 0.0f, peakLevel = 0.0f, filteredNoise = 0.0f;
    float smoothing = 0.0f; // the tide's one-pole coefficient, set per block
    float gateSetting = -1.0f, gateSettingPower = 0.0f; // c and c^0.75 of the gate's setting

    float envelopeAttack = 0.0f, envelopeRelease = 0.0f, gateSmoothing = 0.0f, slowSmoothing = 0.0f;
    float peakAttack = 0.0f, peakRelease = 0.0f;

    Xorshift32 noise{0x6a09e667u};
    int coefficientCountdown = 0;

    FrameRing frames;
    int frameCountdown = 0;
    int frameInterval = 480;
};
} // namespace slw
