#pragma once

#include "Biquad.h"
#include "DattorroPlate.h"
#include "DelayBuffer.h"
#include "Fdn8.h"
#include "OnePole.h"
#include "Ramp.h"

namespace dvn
{

// The last stage: one amount turns a mono send into a stereo return of twelve early reflections,
// an eight-line room and a plate. Small amounts give a short room with strong reflections, larger
// ones a longer, bigger room; from 0.74 up the room and the reflections hand over to the plate,
// which from 0.8 up lengthens and brightens.
class Space
{
public:
    static constexpr int chunk = 32;

    // The shaping tables of the amount.
    struct shape
    {
        // One anchor row: what the room is at the row's amount.
        struct Row
        {
            float position, predelayMs, reflectionLevel, reflectionTimeScale, networkSize, decaySeconds,
                networkDampingHz, inputHighPassHz, modulationFactor;
        };
        static constexpr Row an[3] = {
            { 0.12f, 4.0f, 0.85f, 0.38f, 0.38f, 0.55f, 6500.0f, 110.0f, 0.2f },
            { 0.40f, 10.0f, 0.55f, 0.62f, 0.62f, 1.2f, 7000.0f, 140.0f, 0.35f },
            { 0.66f, 24.0f, 0.38f, 1.0f, 1.0f, 2.3f, 4800.0f, 100.0f, 0.6f },
        };
        // Overall level (dB) over the amount.
        static constexpr float ls[8] = { 0.0f, 0.03f, 0.08f, 0.15f, 0.3f, 0.45f, 0.66f, 1.0f };
        static constexpr float ld[8] = { -40.0f, -17.0f, -13.5f, -12.0f, -10.5f, -9.5f, -7.5f, -5.5f };
        // Room trim and reflection trim (dB) over the amount.
        static constexpr float cs[7] = { 0.0f, 0.12f, 0.25f, 0.4f, 0.55f, 0.66f, 1.0f };
        static constexpr float cf[7] = { -8.4f, -8.4f, -5.4f, -3.2f, -0.6f, 1.4f, 1.5f };
        static constexpr float ce[7] = { -4.8f, -4.8f, -1.2f, -2.6f, -2.0f, 0.3f, 0.5f };

        // The anchor columns at an amount (position = the amount).
        static Row anchors(float amount) noexcept;
    };

    void prepare(double sampleRate);
    void reset() noexcept;

    // Derives every setting from the amount; nothing to do when it is the amount last applied.
    // `snap` moves the predelay and reflection time at once instead of gliding.
    void apply(float amount, bool snap) noexcept;

    // Renders 1..256 samples of the send into the two returns.
    void process(const float* send, float* returnLeft, float* returnRight, int n) noexcept;

    Ramp ramp;

    // The levels of reflections, room and plate for the amount last applied.
    float networkGain() const noexcept { return fdnGain; }
    float plateGain() const noexcept { return dattorroGain; }
    float reflectionGain() const noexcept { return earlyGain; }

private:
    friend struct SpaceRun;
    // What process does, built into each processor family's loop (Space.cpp).
    void processChunks(const float* send, float* returnLeft, float* returnRight, int numSamples) noexcept;

    double sampleRate = 48000.0;
    DelayBuffer reflections;
    Fdn8 network;
    DattorroPlate plate;
    Biquad inputHighPass;
    OnePole inputLowPass, reflectionLowPass[2];
    float lastAmount = -1.0f;
    float predelay = 1.0f, timeScale = 48.0f, predelayTarget = 1.0f, timeScaleTarget = 48.0f, glideCoefficient = 0.0f;
    float fdnGain = 0.0f, dattorroGain = 0.0f, earlyGain = 0.0f;
    float networkIn[chunk] = {}, plateIn[chunk] = {}, reflectionsLeft[chunk] = {}, reflectionsRight[chunk] = {};
    float networkLeft[chunk] = {}, networkRight[chunk] = {}, plateLeft[chunk] = {}, plateRight[chunk] = {};
};

} // namespace dvn
