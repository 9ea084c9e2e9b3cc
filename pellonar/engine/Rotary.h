#pragma once

#include "DirectivityTable.h"
#include "Room.h"
#include "RotaryFilters.h"
#include "RotarySettings.h"
#include "TubeAmp.h"

#include <array>
#include <limits>
#include <vector>

namespace tvq
{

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

} // namespace tvq
