#pragma once

#include "RotaryFilters.h"

#include <array>
#include <vector>

namespace tvq
{

// The rotary speaker's small room: the 1997 plate-class reverberator with input diffusers and a
// figure-eight tank of two cross-coupled halves. Its published lengths and taps (given at
// 29761 Hz) are scaled to the running rate.
class Room
{
public:
    static constexpr double kPublishedRate = 29761.0;
    static constexpr int kTapsPerSide = 7;

    // Sizes every line for the rate (allocates) and designs the filters, then resets.
    void prepare(double sampleRate);

    // Zeroes the lines and filter states; the decay gain jumps to its target.
    void reset();

    // Target of the tank's decay gain, followed with a 50 ms one-pole.
    void setDecay(float target) { decayTarget = target; }

    // One mono sample in, two out.
    void process(float input, float& left, float& right);

    // A published length or tap position at the running rate.
    int scaled(int published) const;

private:
    struct Line
    {
        std::vector<float> buffer;
        int mask = 0;
        int write = 0;

        void allocate(int longestDelay);
        void clear();
        void push(float x)
        {
            buffer[static_cast<std::size_t>(write)] = x;
            write = (write + 1) & mask;
        }
        // The value pushed `delay` samples before the coming push (delay >= 1).
        float delayed(int delay) const { return buffer[static_cast<std::size_t>((write - delay) & mask)]; }
        float delayedLinear(float delay) const;
    };

    // Tank lines of one half, in signal order after the modulated all-pass.
    enum TankLine { firstDelay, secondAllPass, secondDelay, kTankLines };

    struct Half
    {
        Line modulated; // the modulated all-pass
        int modulatedDelay = 1;
        std::array<Line, kTankLines> lines;
        std::array<int, kTankLines> lengths{};
        float damping = 0.0f;
    };

    // One output tap: which half and line it reads, its published position and its sign.
    struct Tap
    {
        int half;
        TankLine line;
        int published;
        float sign;
    };
    static const std::array<Tap, kTapsPerSide> kLeftTaps;
    static const std::array<Tap, kTapsPerSide> kRightTaps;

    // All-pass with coefficient g around a line whose output d was read before: v = x - g*d is
    // stored, y = d + g*v.
    static float allPass(Line& line, float x, float d, float g)
    {
        const float v = x - g * d;
        line.push(v);
        return d + g * v;
    }

    float readTaps(const std::array<Tap, kTapsPerSide>& taps, const std::array<int, kTapsPerSide>& offsets) const;
    float runHalf(Half& half, float x, float modulation);

    double rate = 48000.0;
    double modulationStep = 0.0; // radians per sample of the 0.7 Hz sine
    double modulationPhase = 0.0;
    float excursion = 0.0f;

    Biquad inputHighPass;
    Line predelay;
    int predelaySamples = 1;
    float bandwidthCoefficient = 1.0f;
    float bandwidthState = 0.0f;

    std::array<Line, 4> diffusers;
    std::array<int, 4> diffuserDelays{};

    std::array<Half, 2> halves;
    float dampingCoefficient = 1.0f;

    std::array<int, kTapsPerSide> leftOffsets{};
    std::array<int, kTapsPerSide> rightOffsets{};

    float decayTarget = 0.22f;
    float decay = 0.22f;
    float decayCoefficient = 0.0f;

    std::array<Biquad, 2> outputHighPass;
};

} // namespace tvq
