// The rotary speaker written straight from its formulas, for the engine's tvq::Rotary to be
// compared against: plain per-sample code in the order the algorithm runs, the library's exact
// tanh, sine and cosine, the supply sag taken literally (a tanh of v*B/h for every sub-sample).
// Nothing here is tuned for speed. The engine takes shortcuts (a rational tanh, float polynomial
// sines, a Taylor-expanded sag); this file does not, so a deliberate change of one of the
// rotary's formulas is made here as well as in the engine.
#pragma once

#include "pellonar/engine/RotarySettings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace rotaryref
{
using Settings = tvq::Settings;
} // namespace rotaryref

// The small filter sections of the rotary speaker and its room.
namespace rotaryref
{

inline constexpr double kPi = 3.14159265358979323846;

// One-pole coefficient for a corner frequency at the rate the filter runs at, the corner limited
// to 0.49 times that rate. The low-pass runs y += c*(x - y).
inline float onePoleCoefficient(double hz, double rate)
{
    return static_cast<float>(1.0 - std::exp(-2.0 * kPi * std::min(0.49 * rate, hz) / rate));
}

// Per-sample coefficient of a ramp or follower with time constant `seconds`.
inline float timeCoefficient(double seconds, double rate)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (seconds * rate)));
}

// Second-order section in transposed direct form II.
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    float process(float x)
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void clear() { s1 = s2 = 0.0f; }

    static Biquad lowPass(double hz, double q, double rate) { return design(Kind::lowPass, hz, q, 0.0, rate); }
    static Biquad highPass(double hz, double q, double rate) { return design(Kind::highPass, hz, q, 0.0, rate); }
    static Biquad peak(double hz, double gainDb, double q, double rate) { return design(Kind::peak, hz, q, gainDb, rate); }

private:
    enum class Kind { lowPass, highPass, peak };

    // The usual cookbook formulas, the frequency limited to 0.45 times the rate.
    static Biquad design(Kind kind, double hz, double q, double gainDb, double rate)
    {
        const double w0 = 2.0 * kPi * std::min(hz, 0.45 * rate) / rate;
        const double cosW = std::cos(w0);
        const double alpha = std::sin(w0) / (2.0 * q);
        double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
        switch (kind)
        {
        case Kind::lowPass:
            b0 = b2 = (1.0 - cosW) / 2.0;
            b1 = 1.0 - cosW;
            a0 = 1.0 + alpha;
            a1 = -2.0 * cosW;
            a2 = 1.0 - alpha;
            break;
        case Kind::highPass:
            b0 = b2 = (1.0 + cosW) / 2.0;
            b1 = -(1.0 + cosW);
            a0 = 1.0 + alpha;
            a1 = -2.0 * cosW;
            a2 = 1.0 - alpha;
            break;
        case Kind::peak:
        {
            const double a = std::pow(10.0, gainDb / 40.0);
            b0 = 1.0 + alpha * a;
            b1 = -2.0 * cosW;
            b2 = 1.0 - alpha * a;
            a0 = 1.0 + alpha / a;
            a1 = -2.0 * cosW;
            a2 = 1.0 - alpha / a;
            break;
        }
        }
        Biquad section;
        section.b0 = static_cast<float>(b0 / a0);
        section.b1 = static_cast<float>(b1 / a0);
        section.b2 = static_cast<float>(b2 / a0);
        section.a1 = static_cast<float>(a1 / a0);
        section.a2 = static_cast<float>(a2 / a0);
        return section;
    }
};

// First-order section y = b0*x + b1*x[n-1] - a1*y[n-1], used for the preamp's emphasis pair.
struct FirstOrder
{
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    float x1 = 0.0f, y1 = 0.0f;

    float process(float x)
    {
        const float y = b0 * x + b1 * x1 - a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    void clear() { x1 = y1 = 0.0f; }

    // (2s + w)/(s + w) with w = 2*pi*hz: unity below the corner, gain 2 above it. Bilinear with
    // prewarping at the corner.
    static FirstOrder emphasis(double hz, double rate) { return bilinear(2.0, 1.0, 1.0, 1.0, hz, rate); }
    // (s + w)/(2s + w): the exact inverse of emphasis.
    static FirstOrder deEmphasis(double hz, double rate) { return bilinear(1.0, 1.0, 2.0, 1.0, hz, rate); }

private:
    // (ns*s + nw*w)/(ds*s + dw*w) with s = k*(1 - 1/z)/(1 + 1/z), k = w/tan(w/(2*rate)).
    static FirstOrder bilinear(double ns, double nw, double ds, double dw, double hz, double rate)
    {
        const double w = 2.0 * kPi * hz;
        const double k = w / std::tan(w / (2.0 * rate));
        const double a0 = ds * k + dw * w;
        FirstOrder section;
        section.b0 = static_cast<float>((ns * k + nw * w) / a0);
        section.b1 = static_cast<float>((nw * w - ns * k) / a0);
        section.a1 = static_cast<float>((dw * w - ds * k) / a0);
        return section;
    }
};

// Polyphase half-band filter of two all-pass branches (three first-order sections each, in z^2 at
// the high rate), used for 2x up- and down-sampling.
class HalfBand
{
public:
    // Up: one low-rate sample in, two high-rate samples out (branch A first, then branch B).
    void up(float x, float& first, float& second)
    {
        first = run(a, kBranchA, x);
        second = run(b, kBranchB, x);
    }

    // Down: two high-rate samples in, one low-rate sample out, the mean of the two branches.
    // Branch B takes the earlier sample, the same delay structure as up.
    float down(float first, float second) { return 0.5f * (run(a, kBranchA, second) + run(b, kBranchB, first)); }

    void clear()
    {
        a = {};
        b = {};
    }

private:
    struct Section
    {
        float x1 = 0.0f;
        float y1 = 0.0f;
    };
    using Branch = std::array<Section, 3>;
    using Coefficients = std::array<float, 3>;

    static constexpr Coefficients kBranchA{0.0542175248f, 0.383087337f, 0.748720944f};
    static constexpr Coefficients kBranchB{0.196797967f, 0.573136389f, 0.914293706f};

    // Each section is the all-pass (c + z^-1)/(1 + c*z^-1) at the low rate.
    static float run(Branch& sections, const Coefficients& coefficients, float x)
    {
        for (std::size_t i = 0; i < sections.size(); ++i)
        {
            Section& s = sections[i];
            const float y = coefficients[i] * (x - s.y1) + s.x1;
            s.x1 = x;
            s.y1 = y;
            x = y;
        }
        return x;
    }

    Branch a;
    Branch b;
};

// A rotor's gain or tone against the cosine between its radiating direction and the path to a
// microphone: 257 entries over cosines -1..1.
struct DirectivityTable
{
    static constexpr int kSteps = 256;

    std::array<float, kSteps + 1> entries{};

    // Read at (c + 1)/2 * 256, linearly interpolated; cosines outside -1..1 (or NaN) clamp.
    float at(float c) const
    {
        float position = 0.0f;
        if (c > 1.0f)
            position = static_cast<float>(kSteps);
        else if (c >= -1.0f)
            position = (c + 1.0f) * 0.5f * static_cast<float>(kSteps);
        int index = static_cast<int>(position);
        if (index > kSteps - 1)
            index = kSteps - 1;
        const float fraction = position - static_cast<float>(index);
        const float a = entries[static_cast<std::size_t>(index)];
        const float b = entries[static_cast<std::size_t>(index + 1)];
        return a + (b - a) * fraction;
    }
};

// 4-point Catmull-Rom interpolation between b (f = 0) and c (f = 1), with a before b and e after c.
inline float catmullRom(float a, float b, float c, float e, float f)
{
    return b + f * (0.5f * (c - a) + f * (a - 2.5f * b + 2.0f * c - 0.5f * e + f * (0.5f * (e - a) + 1.5f * (b - c))));
}

// Reads a power-of-two ring `delay` samples behind `writeIndex` (delay 1 is the sample written
// just before the write index). The delay is split into whole and fractional samples before it
// meets the index, so long lines keep full precision.
inline float readCatmullRom(const float* ring, int mask, int writeIndex, float delay)
{
    const float whole = std::floor(delay);
    const float fraction = delay - whole;
    int i = writeIndex - static_cast<int>(whole);
    float f = 0.0f;
    if (fraction > 0.0f)
    {
        i -= 1;
        f = 1.0f - fraction;
    }
    return catmullRom(ring[(i - 1) & mask], ring[i & mask], ring[(i + 1) & mask], ring[(i + 2) & mask], f);
}

// The rotary speaker's two-stage tube preamp with supply sag, run four times oversampled.
// Stage one is a biased tanh; stage two a tanh whose headroom sags with the signal envelope,
// followed by a slow follower that adds a soft even-order bloom.
class TubeAmp
{
public:
    // Output of stage one's bias alone, subtracted so silence stays silent.
    static inline const float kPreBiasOut = std::tanh(0.08f);

    void prepare(double sampleRate);
    void reset();

    // One sample at the base rate with pre gain A and post gain B.
    float process(float x, float preGain, float postGain);

    // Make-up gain that restores the loudness of two test sines (amplitudes 0.3 and 0.6) through
    // the static curve of both stages; finite for every gain.
    static float makeUpGain(float preGain, float postGain);

private:
    float stages(float u, float preGain, float postGain);

public:
    // The tanh of stage one and of stage two (with the bloom), the exact one unless a comparison
    // hands in another. The interstage high-pass after stage one (25 Hz at four times the rate, in
    // float) turns a one-step change of its input into output changes of about 1e-3, and the
    // amplifier's low filters magnify changes after it too, so a comparison that wants to see
    // anything finer hands both renderings the same functions here.
    float (*stageOneTanh)(float) = [](float x) { return std::tanh(x); };
    float (*stageTwoTanh)(float) = [](float x) { return std::tanh(x); };

private:

    HalfBand upFirst, upSecond, downSecond, downFirst;
    Biquad interstage;           // 25 Hz high-pass between the stages
    float followerCoefficient = 0.0f; // 110 Hz slow follower
    float attack = 0.0f;
    float release = 0.0f;
    float envelope = 0.0f;
    float follower = 0.0f;
};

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

// A rotating-speaker cabinet with its amplifier: oversampled tube preamp, amplifier voicing, an
// 800 Hz crossover into a treble horn and a bass drum that spin with inertia, two microphones per
// rotor with Doppler shift, directivity and reflections, a small room and an equal-power mix with
// the unprocessed input. The owner hands it a settings record before every sub-block.
class Rotary
{
public:
    Rotary();
    Rotary(const Rotary&) = delete;
    Rotary& operator=(const Rotary&) = delete;

    // Sizes the lines and designs the filters and tables for the rate (allocates), then resets.
    void prepare(double sampleRate);

    // Copies the record and derives the new ramp targets and spin coefficients.
    void setSettings(const Settings& settings);

    // Clears every filter, line and ring and the room; the rotors take their start angles and,
    // at once, their target speeds; every ramp jumps to its target.
    void reset();

    // Processes `count` samples. A null right input uses the left one; a null right output makes
    // the left output the mean of both channels. Inputs and outputs may be the same buffers.
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count);

    // One stereo sample.
    void processSample(float left, float right, float& outLeft, float& outRight);

    double hornAngle() const { return horn.angle; } // radians 0..2*pi

    // The preamp, for a comparison to hand it other tanh functions.
    TubeAmp& tubeAmp() { return preamp; }

    // Sine and cosine of the rotor angles (doubles), exact unless a comparison hands in others.
    float (*rotorSine)(double) = [](double a) { return static_cast<float>(std::sin(a)); };
    float (*rotorCosine)(double) = [](double a) { return static_cast<float>(std::cos(a)); };
    double drumAngle() const { return drum.angle; }
    double hornRpm() const { return horn.speed; }   // signed by the sense of rotation
    double drumRpm() const { return drum.speed; }
    float hornLevel() const { return hornLevelRamp.current; }
    float drumLevel() const { return drumLevelRamp.current; }
    float makeUpGain() const { return makeUpRamp.target; }
    const Settings& settings() const { return record; }

private:
    struct Ramp
    {
        float current = 0.0f;
        float target = 0.0f;
        float coefficient = 1.0f;

        float step() { return current += (target - current) * coefficient; }
        void settle() { current = target; }
    };

    struct Rotor
    {
        double angle = 0.0;
        double speed = 0.0;       // rpm
        double spinUp = 1.0;      // per-sample speed coefficients
        double spinDown = 1.0;
        double target() const;    // rpm for the current speed choice and direction
        float slowRpm = 0.0f, fastRpm = 0.0f, direction = 1.0f;
        int choice = 0;
    };

    // A power-of-two line read with 4-point Catmull-Rom interpolation.
    struct Line
    {
        std::vector<float> buffer;
        int mask = 0;
        int write = 0;

        void allocate(int length);
        void clear();
        void push(float x)
        {
            buffer[static_cast<std::size_t>(write)] = x;
            write = (write + 1) & mask;
        }
        float read(float delay) const; // delay 1 is the sample pushed last
    };

    void deriveSpin();
    void deriveDrive(float drive);
    void deriveTargets();
    void settleRamps();
    void spin(Rotor& rotor) const;
    float pathDelay(float length, float nearest) const;
    void hornMouth(int mic, int mouth, float micX, float micY, float d, float dirX, float dirY, float& direct,
                   float& reflections);
    float drumMic(float micX, float micY, float d, float sinPhi, float cosPhi) const;

    Settings record;
    double sampleRate = 48000.0;
    float samplesPerMetre = 48000.0f / 343.0f;
    double radiansPerRpm = 0.0; // angle step per sample and rpm

    Rotor horn, drum;

    // Starts as NaN so the first setSettings always derives the drive gains.
    float lastDrive = std::numeric_limits<float>::quiet_NaN();

    Ramp hornMicDistance, hornMicAngle, drumMicDistance, drumMicAngle; // 150 ms
    Ramp hornLevelRamp, drumLevelRamp, amountRamp, outputGainRamp, roomSendRamp; // 30 ms
    Ramp preGainRamp, postGainRamp, makeUpRamp;                                   // 30 ms

    std::array<float, 64> ringLeft{}, ringRight{};
    int ringIndex = 0;

    FirstOrder preEmphasis, deEmphasis;
    TubeAmp preamp;
    float dcCoefficient = 0.0f, dcState = 0.0f; // 18 Hz
    std::array<Biquad, 7> voicing;
    std::array<Biquad, 8> hornSections;
    std::array<Biquad, 5> drumSections;
    std::array<Biquad, 2> drumSpinSplit; // high-pass 120 Hz: the spinning drum
    std::array<Biquad, 2> drumBassSplit; // low-pass 120 Hz: the steady bass
    float meanSquareCoefficient = 0.0f, meanSquare = 0.0f;

    Line hornLine, drumLine, bassLine;
    float bassDelay = 0.0f;

    std::array<std::array<float, 2>, 2> mouthTone{}; // [mic][mouth] one-pole states
    std::array<float, 2> reflectionState{};          // 3500 Hz low-pass per microphone
    float reflectionCoefficient = 0.0f;

    DirectivityTable hornGain, hornTone, drumGain, drumBassGain;

    Room room;
    int roomHold = 0; // samples the room keeps running after the send fell away
};

} // namespace rotaryref
