#pragma once

#include <memory>

namespace mqe
{
// The timing of one sub-block, built by the block function.
struct FxContext
{
    double sampleRate = 48000.0;
    double bpm = 120.0;  // host tempo, 120 when the host gives none; units clamp it to 30..300
    double ppq = 0.0;    // song position in quarter notes at the first sample (0 when unknown)
    bool playing = false; // the host plays, reports a position and it is not negative
};

// Samples per beat (quarter note) at the context's tempo, clamped to 30..300 bpm.
double beatSamples(double sampleRate, double bpm) noexcept;

// One effect unit. A chain owns two of every type and runs them on sub-blocks of at most 32 samples.
class Effect
{
public:
    virtual ~Effect() = default;

    // Stores the rate, sizes every buffer for it and resets. The only place a unit allocates.
    virtual void prepare(double sampleRate) = 0;

    // Clears all signal state (delay lines, filters, phases, followers); frees nothing.
    virtual void reset() = 0;

    // Processes both channels in place. `physical` holds the slot's four values mapped through the
    // effect table, `normalised` the same values in 0..1, `variant` lies within the type's range.
    virtual void process(float* left, float* right, int numSamples, const float* physical, const float* normalised,
                         int variant, const FxContext& context) = 0;
};

// A new unit of `type` (0..15); any other number builds a reverb. Allocates: never on the audio thread.
std::unique_ptr<Effect> makeEffect(int type);
} // namespace mqe
