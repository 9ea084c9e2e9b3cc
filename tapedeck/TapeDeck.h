#pragma once

#include "Biquad.h"
#include "FlutterGenerator.h"
#include "Smoother.h"
#include "TapeLfo.h"
#include "TapeSaturation.h"
#include "WowGenerator.h"

#include <cstdint>
#include <vector>

namespace bvx
{

// One stereo tape machine: a modulated delay line per channel (LFO, wow, flutter), optional
// 2x oversampled saturation, low and high cut, level, polarity, mute and pan.
// Every delay it produces includes the fixed halfbandDelay (23 samples) of the saturation
// stage, so the clean and saturated paths stay aligned.
//
// The owner writes `settings` before each block, calls updateFilters(), then process() on the
// audio thread, and reads currentDelayMs and tapeSpeed afterwards.
class TapeDeck
{
public:
    enum Shape { sine = TapeLfo::sine, triangle = TapeLfo::triangle, random = TapeLfo::random };

    struct Settings
    {
        float delayMs = 0.0f;       // nominal delay
        float rateHz = 0.5f;        // LFO rate, used clamped to 0..20
        float depthMs = 0.0f;       // LFO peak delay deviation
        float wow = 0.0f;           // 0..1
        float flutter = 0.0f;       // 0..1
        float drive = 0.0f;         // saturation drive, used clamped to 0..1
        float lowCutHz = 20.0f;     // high-pass corner; off at 20.5 Hz and below
        float highCutHz = 20000.0f; // low-pass corner; off at 19950 Hz and above
        float levelDb = 0.0f;
        float pan = 0.0f;           // -1 left .. +1 right (balance on the stereo path)
        bool invert = false;
        bool mute = false;
        float spread = 0.0f;        // 0..1: right LFO offset and right wow/flutter decorrelation
        int shape = sine;           // Shape, used clamped to 0..2
    };

    TapeDeck() = default;

    // Sizes and clears the rings, sets the smoothing times, seeds the LFO and resets.
    // Write `settings` first: the smoothers start at their values.
    void prepare (double sampleRate, unsigned int seed);

    // Silence and fresh generators from the seed, smoothers snapped to the settings.
    void reset() noexcept;

    // Recomputes the cut filters of both channels when a corner moved; call after writing settings.
    void updateFilters() noexcept;

    // Recomputes the saturation curve and filters when the drive moved.
    void updateSaturation() noexcept;

    // Renders one block and ADDS it into outL / outR. inR == nullptr with outR: mono in,
    // stereo out (pan); outR == nullptr: mono; both present: stereo (balance).
    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;

    Settings settings;

    // Published after each block: the left channel's modulated delay without the fixed
    // 23 samples (0 after an empty block), and the tape speed (1 nominal, below 1 while the
    // delay grows).
    float currentDelayMs = 0.0f;
    float tapeSpeed = 1.0f;

private:
    struct Channel
    {
        std::vector<float> ring;
        int mask = 0;
        int writePos = 0;
        Biquad highCut, lowCut;
        TapeSaturation saturation;
        WowGenerator wow;
        FlutterGenerator flutter;

        // Writes the next input sample into the delay line.
        void push (float input) noexcept;
        // Writes the next n (at most the ring's length) input samples, as n pushes do.
        void write (const float* input, int n) noexcept;
    };

    // Blocks are rendered in chunks of up to this many samples: the sequential state
    // (smoothers, generators, filters) runs sample by sample, the arithmetic in between
    // runs across the chunk in vector lanes (DeckLanes.h).
    static constexpr int chunkSize = TapeSaturation::maxRun;

    // A 4-point Catmull-Rom read of a delay line for each sample of a chunk, in three passes:
    // locate (whole and fractional delay, across the chunk), gather (the four neighbours,
    // sample by sample between the writes) and interpolate (across the chunk).
    struct TapReads
    {
        int whole[chunkSize];
        float fraction[chunkSize];
        float newer[chunkSize], y0[chunkSize], older[chunkSize], oldest[chunkSize];

        // Read positions: delaySamples + offset clamped to 0..lastPosition; returns the largest
        // whole position.
        int locate (const float* delaySamples, float offset, float lastPosition, int n) noexcept;
        void gather (const Channel& ch, int i) noexcept;
        void interpolate (float* out, int n) const noexcept;
        // Gather and interpolate in one, for a chunk written to the ring before it is read;
        // sample i of the chunk was written at (firstWrite + i) & mask.
        void readRing (const Channel& ch, int firstWrite, float* out, int n) const noexcept;
    };

    enum class Path { mono, monoToStereo, stereo };

    // One chunk's intermediate values, sample by sample.
    struct ChunkBuffers
    {
        // The ten smoothed values.
        float delay[chunkSize], depth[chunkSize], wow[chunkSize], flutter[chunkSize], gain[chunkSize];
        float pan[chunkSize], spread[chunkSize], lowCutMix[chunkSize], highCutMix[chunkSize], saturationMix[chunkSize];
        // Modulation sources, the right wow and flutter before the spread blends them.
        float lfo[2][chunkSize], wowValue[2][chunkSize], flutterValue[2][chunkSize];
        float delaySamples[2][chunkSize];
        float tap[2][chunkSize];   // the clean taps, then each channel's processed signal
        float early[2][chunkSize]; // the taps halfbandDelay samples earlier, for saturation
        float shaped[2][chunkSize];
        TapReads cleanReads[2], earlyReads[2];
        float panLeft[chunkSize], panRight[chunkSize];
    };

    template <Path path>
    void render (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;

    // The saturation of one or both channels over a chunk, in runs where the stage is active.
    template <bool stereo>
    void saturateChunk (int n) noexcept;

    // The low cut and high cut (both always running, mixed in by their enables) and the gain,
    // for one or both channels.
    template <bool stereo>
    void filterChunk (int n) noexcept;

    float gainTarget() const noexcept;

    // The pan gains of the chunk's first sample for all n: the pan was at rest, and the gains
    // depend on it alone.
    void holdPanGains (int n) noexcept;

    double sampleRate = 48000.0;
    std::uint32_t seed = 1;
    Channel channels[2];

    Smoother delaySmoother, depthSmoother, wowSmoother, flutterSmoother, gainSmoother,
        panSmoother, spreadSmoother, lowCutEnable, highCutEnable, saturationEnable;

    SaturationCurve saturationCurve;
    TapeLfo lfo;

    float lastHighCutHz = -1.0f, lastLowCutHz = -1.0f;

    ChunkBuffers chunk;
};

} // namespace bvx
