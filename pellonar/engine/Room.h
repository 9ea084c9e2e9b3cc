#pragma once

#include "RotaryFilters.h"

#include <array>
#include <cstdint>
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

    // `count` mono samples in, two channels out. `input` may be `left` or `right`.
    void process(const float* input, float* left, float* right, int count);

    // A published length or tap position at the running rate.
    int scaled(int published) const;

    // Asks for what the next `count` samples read from the lines and write into them to be
    // brought into the cache, a while before they run: the lines are long and read in many places
    // at once, and the reads would otherwise wait for memory.
    void prefetch(int count) const;

    // Samples handled in one pass at most: every line is read further back than this, so a pass
    // reads only what was written before it (see RoomStages.inc).
    static constexpr int kMaxPass = 32;

    // The state below is worked on by the lane kernels (RoomStages.inc), built once per processor
    // family; nothing else touches it.
    // Every line takes exactly one sample per sample, so one running count serves as the write
    // index of all of them. The buffer keeps a copy of its first kMaxPass slots past its end, so
    // the samples of a pass lie side by side wherever they start.
    struct Line
    {
        std::vector<float> buffer;
        std::uint32_t mask = 0;

        void allocate(int longestDelay);
        void clear();

        // The samples written `delay` samples before `now` and after it (delay 0 is the slot `now`
        // writes), at most kMaxPass of them.
        const float* from(std::uint32_t now, std::uint32_t delay) const { return buffer.data() + ((now - delay) & mask); }

        // The sample written `delay` samples before `now`, and one sample written at `now`.
        float ago(std::uint32_t now, std::uint32_t delay) const { return buffer[(now - delay) & mask]; }
        void put(std::uint32_t now, float value)
        {
            const std::uint32_t slot = now & mask;
            buffer[slot] = value;
            if (slot < kMaxPass)
                buffer[slot + mask + 1] = value;
        }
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

    // A tap as it is read: the line and the scaled offset.
    struct TapRead
    {
        const Line* line = nullptr;
        std::uint32_t offset = 1;
    };

    void bindTaps(const std::array<Tap, kTapsPerSide>& taps, std::array<TapRead, kTapsPerSide>& reads);
    float readTaps(const std::array<TapRead, kTapsPerSide>& reads, std::uint32_t now) const;
    float runHalf(Half& half, float x, float modulation, std::uint32_t now);

    double rate = 48000.0;
    double modulationStep = 0.0; // radians per sample of the 0.7 Hz sine
    double modulationPhase = 0.0;
    double stepCosine = 1.0, stepSine = 0.0;
    double modulationSine = 0.0, modulationCosine = 1.0; // of modulationPhase
    static constexpr std::uint32_t kExactEvery = 32;
    float excursion = 0.0f;

    std::uint32_t now = 0; // samples since reset: the write index of every line
    int passLength = 1;    // samples per pass: kMaxPass, or less where a line is shorter

    Biquad inputHighPass;
    Line predelay;
    int predelaySamples = 1;
    float bandwidthCoefficient = 1.0f;
    float bandwidthState = 0.0f;

    std::array<Line, 4> diffusers;
    std::array<int, 4> diffuserDelays{};

    std::array<Half, 2> halves;
    float dampingCoefficient = 1.0f;

    std::array<TapRead, kTapsPerSide> leftTaps{};
    std::array<TapRead, kTapsPerSide> rightTaps{};

    float decayTarget = 0.22f;
    float decay = 0.22f;
    float decayCoefficient = 0.0f;

    std::array<Biquad, 2> outputHighPass;
};

} // namespace tvq
