#pragma once

#include "ChorusEngine.h"
#include "Compressor.h"
#include "Drive.h"
#include "Echo.h"
#include "Ramp.h"
#include "Settings.h"
#include "Space.h"
#include "Tone.h"

#include "tapedeck/TapeDeck.h"

namespace dvn
{

// The whole sound of the product: tone, drive and compressor in line on each channel, then a
// chorus, a tape double, an echo and a space fed from the mono sum and mixed back. Every setting
// glides over 50 ms; stages settled at zero cost nothing and leave the signal untouched, so the
// chain at its neutral settings passes its input bit for bit. The chorus, the double's deck, the
// echo line and the space always run, so their memories are live when a knob is turned up.
//
// prepare (allocates) -> per host block: set, then run per sub-block of at most 256 samples
// (or process, which splits a host block itself). Nothing locks or allocates after prepare.
class Chain
{
public:
    static constexpr int maxSubBlock = 256;

    Chain();

    void prepare(double sampleRate);
    // Silence in every stage; glides, settings and write positions stay.
    void reset() noexcept;
    // Clamps and applies a snapshot (a NaN field keeps the value before it).
    void set(const Settings& settings) noexcept;

    // In place: 1 (mono) or 2 (left, right) channels (further ones are left alone), normally
    // 1..256 samples; a longer call is taken in sub-blocks of 256. A non-finite input sample is heard
    // as silence.
    void run(float* const* channels, int numChannels, int numSamples) noexcept;

    // A whole host block, any length, in sub-blocks of 256 with denormals flushed; afterwards
    // blockGainReductionDb holds the deepest reading of all its sub-blocks.
    void process(float* const* channels, int numChannels, int numSamples) noexcept;

    // The compressor's deepest envelope (dB, 0 or below) in the last run, and in the last process.
    float gainReductionDb = 0.0f;
    float blockGainReductionDb = 0.0f;

    const Settings& lastSettings() const noexcept { return settings; }

    // The double's fixed tape: 24 ms behind the dry signal, gently wobbling and saturated.
    static bvx::TapeDeck::Settings doubleDeckSettings(double sampleRate) noexcept;

private:
    void runSubBlock(float* left, float* right, int n) noexcept;
    void placeDouble(float* left, float* right, int n) noexcept;
    void setDoublePlacement(float amount) noexcept;
    void mixChorus(float* left, float* right, int n) noexcept;

    double sampleRate = 48000.0;
    bool prepared = false;
    Settings settings;
    Tone tone;
    Drive drive;
    Compressor compressor;
    Yenvaro::ChorusEngine chorus[2];
    bvx::TapeDeck deck;
    Echo echo;
    Space space;
    Ramp doubleRamp, echoMixRamp, spaceMixRamp;

    float doubleAmountUsed = -1.0f;
    float doubleDryLeft = 1.0f, doubleDryRight = 1.0f, doubleWetLeft = 0.0f, doubleWetRight = 0.0f;

    float mono[maxSubBlock] = {}, chorusWet1[maxSubBlock] = {}, chorusWet2[maxSubBlock] = {},
          chorusAmount[maxSubBlock] = {}, doubled[maxSubBlock] = {}, echoReturn[maxSubBlock] = {},
          spaceSend[maxSubBlock] = {}, spaceLeft[maxSubBlock] = {}, spaceRight[maxSubBlock] = {};
};

} // namespace dvn
