#pragma once

#include "CabinetFilters.h"
#include "DirectivityTable.h"
#include "DopplerLine.h"
#include "Room.h"
#include "RotaryFilters.h"
#include "RotarySettings.h"
#include "TubeAmp.h"

#include <array>
#include <cstdint>
#include <limits>

namespace tvq
{

// A rotating-speaker cabinet with its amplifier: oversampled tube preamp, amplifier voicing, an
// 800 Hz crossover into a treble horn and a bass drum that spin with inertia, two microphones per
// rotor with Doppler shift, directivity and reflections, a small room and an equal-power mix with
// the unprocessed input. The owner hands it a settings record before every sub-block.
//
// It works through a sub-block stage by stage rather than sample by sample: the filters run over
// the whole chunk, the lines take it at once, and the geometry and the line reads handle eight
// samples at a time.
class Rotary
{
public:
    // Samples handled in one pass; longer calls are cut into chunks of this size.
    static constexpr int kChunk = TubeAmp::kMaxBlock;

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

    // Two rotaries over the same number of samples, as the engine's two racks run them: each gives
    // exactly what its own process call would; their tube preamps share their vector work, and
    // their cabinets run side by side.
    static void processPair(Rotary& a, const float* inLeftA, const float* inRightA, float* outLeftA, float* outRightA,
                            Rotary& b, const float* inLeftB, const float* inRightB, float* outLeftB, float* outRightB,
                            int count);

    double hornAngle() const { return horn.angle; } // radians 0..2*pi
    double drumAngle() const { return drum.angle; }
    double hornRpm() const { return horn.speed; }   // signed by the sense of rotation
    double drumRpm() const { return drum.speed; }
    float hornLevel() const { return hornLevelRamp.current; }
    float drumLevel() const { return drumLevelRamp.current; }
    float makeUpGain() const { return makeUpRamp.target; }
    const Settings& settings() const { return record; }

    // beginChunk's and finishChunk's work in one processor family's build: Rotary.cpp defines them
    // once per Highway build, `Build` naming the build, and the two call the one this processor
    // runs.
    template <class Build>
    bool beginChunkIn(const float* inLeft, const float* inRight, int count);
    template <class Build>
    void finishChunkIn(float* outLeft, float* outRight, int count, bool sendSteady);

private:
    using Block = std::array<float, kChunk>;

    struct Ramp
    {
        float current = 0.0f;
        float target = 0.0f;
        float coefficient = 1.0f;

        // Every sample current moves toward the target by the coefficient (see runRamps in
        // Rotary.cpp, which runs several side by side).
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

    void deriveSpin(const Settings& next);
    void deriveDrive(float drive);
    // The ramp targets from the record `next`; `previous`, the record before it (null: none),
    // spares the powers of fields that kept their values.
    void deriveTargets(const Settings& next, const Settings* previous);
    void settleRamps();

    // A chunk is taken in (rings, dry signal, the preamp's input, the ramps, the rotors' spin), then the preamp runs
    // on `signal`, then the amplifier's cabinet, then the rest follows; beginChunk tells whether the
    // room send holds still.
    void processChunk(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count);
    bool beginChunk(const float* inLeft, const float* inRight, int count);
    void finishChunk(float* outLeft, float* outRight, int count, bool sendSteady);
    void runAmplifier(int count); // after the preamp: cabinet and the rotors' lines
    static void runAmplifiers(Rotary& a, Rotary& b, int count); // runAmplifier of two rotaries
    void pushLines(int count);
    template <class Build>
    void placeMicrophonesIn(int count);
    void runMicrophones(int count);
    template <class Build>
    void runRoomIn(int count, bool sendSteady);

    Settings record;
    double sampleRate = 48000.0;
    float samplesPerMetre = 48000.0f / 343.0f;
    double radiansPerRpm = 0.0; // angle step per sample and rpm

    Rotor horn, drum;

    // Starts as NaN so the first setSettings always derives the drive gains.
    float lastDrive = std::numeric_limits<float>::quiet_NaN();

    Ramp hornMicDistance, hornMicAngle, drumMicDistance, drumMicAngle; // 150 ms

    // The sine and cosine of a microphone angle that stands still, kept from chunk to chunk.
    struct SteadySine
    {
        float angle = std::numeric_limits<float>::quiet_NaN();
        float sine = 0.0f, cosine = 1.0f;
    };
    SteadySine hornMicSine, drumMicSine;

    // The microphone ramps' values whose placement fills the whole of the placement blocks, kept
    // while all four hold still (compared bit for bit), so that the blocks need not be filled
    // again every chunk.
    struct SteadyPlacement
    {
        bool kept = false;
        std::array<std::uint32_t, 4> values{};
    };
    SteadyPlacement steadyPlacement;

    // The equal-power mix's two gains for an amount and output gain that hold still, kept from
    // chunk to chunk.
    struct SteadyMix
    {
        bool kept = false;
        float amount = 0.0f;
        float gain = 0.0f;
        float dry = 0.0f, wet = 0.0f;
    };
    SteadyMix steadyMix;
    Ramp hornLevelRamp, drumLevelRamp, amountRamp, outputGainRamp, roomSendRamp; // 30 ms
    Ramp preGainRamp, postGainRamp, makeUpRamp;                                   // 30 ms

    std::array<float, 64> ringLeft{}, ringRight{};
    int ringIndex = 0;

    FirstOrder preEmphasis, deEmphasis;
    TubeAmp preamp;
    float dcCoefficient = 0.0f, dcState = 0.0f; // 18 Hz
    CabinetFilters filters; // voicing and crossover
    float meanSquareCoefficient = 0.0f, meanSquare = 0.0f;

    DopplerLine hornLine, drumLine, bassLine;
    float bassDelay = 0.0f;
    int chunkWrite = 0; // write index of the lines before the current chunk was pushed

    std::array<std::array<float, 2>, 2> mouthTone{}; // [mic][mouth] one-pole states
    std::array<float, 2> reflectionState{};          // 3500 Hz low-pass per microphone
    float reflectionCoefficient = 0.0f;

    // The drum's gain tables are straight lines (see DrumDirectivity), read without a table.
    DirectivityTable hornGain, hornTone;

    Room room;
    int roomHold = 0; // samples the room keeps running after the send fell away

    // The current chunk, stage by stage.
    alignas(16) Block dryLeft{}, dryRight{};
    alignas(16) Block signal{};                       // the preamp's input, then the amplifier's output
    alignas(16) Block preGain{}, postGain{}, makeUp{};
    alignas(16) Block hornFeed{}, drumFeed{}, bassFeed{};
    alignas(16) Block hornAngles{}, drumAngles{};      // radians 0..2*pi
    alignas(16) Block sinTheta{}, cosTheta{}, sinPhi{}, cosPhi{};
    alignas(16) Block hornDistance{}, hornX{}, hornY{}, drumDistance{}, drumX{}, drumY{};
    alignas(16) Block hornLevels{}, drumLevels{};
    alignas(16) Block amounts{}, outputGains{}, roomSends{};
    alignas(16) Block micLeft{}, micRight{};
    alignas(16) Block roomInput{}, roomLeft{}, roomRight{};
};

} // namespace tvq
