/*
 * Three distortions that work in place on both channels, steered by the slot's physical values.
 * Drive and fold push a biased signal through a curve, subtract what the curve gives at silence
 * and filter the rest; the crusher holds rounded samples for a fractional number of steps.
 * Filters, held samples and the hold counter persist between calls, so the sound carries on across
 * sub-blocks until a reset.
 */
#include "lauvrin/engine/DirtUnits.h"
#include "tapedeck/FastTanh.h"

#include <algorithm>
#include <cmath>

namespace mqe::units
{
namespace
{
// From -100 dB down the gain is exactly 0 rather than a tiny factor; 20 dB gives 10.
float decibelsToGain(float db) noexcept { return db > -100.0f ? std::pow(10.0f, db / 20.0f) : 0.0f; }
} // namespace

void DriveFx::reset()
{
    tone[0].reset();
    tone[1].reset();
}

void DriveFx::process(float* left, float* right, int numSamples, const float* p, const float*, int, const FxContext&)
{
    const float gain = decibelsToGain(p[0]);
    const float toneStep = OnePole::step(p[1], sr);
    const float bias = p[2];
    const float clip = p[3];
    // What the shaper gives at silence, taken off so the bias adds no offset.
    const float offset = bvx::fastTanh(bias) * (1.0f - clip) + std::clamp(bias, -1.0f, 1.0f) * clip;
    float* channels[2] = { left, right };
    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const float u = channels[c][i] * gain + bias;
            const float soft = bvx::fastTanh(u);
            // clip blends from the soft curve to the hard one: with u = 2, a soft value of 0.96
            // and clip 0.5, the result is 0.98 before the offset comes off.
            const float shaped = soft + (std::clamp(u, -1.0f, 1.0f) - soft) * clip - offset;
            channels[c][i] = tone[c].process(shaped, toneStep) * 0.6f;
        }
}

void CrusherFx::prepare(double) { reset(); }

void CrusherFx::reset()
{
    held[0] = held[1] = 0.0f;
    counter = 1.0; // the first sample after a reset takes a new hold
}

void CrusherFx::process(float* left, float* right, int numSamples, const float* p, const float*, int, const FxContext&)
{
    // Samples are rounded to multiples of 1/step: a value of 4 gives 2^3 = 8, so levels lie 0.125
    // apart.
    const float step = std::exp2(p[0] - 1.0f);
    // The lower limit of 1 keeps advance at 1 or less, so one subtraction per sample is enough to
    // bring the counter back.
    const double advance = 1.0 / std::max(static_cast<double>(p[1]), 1.0);
    const float mix = p[2];
    for (int i = 0; i < numSamples; ++i)
    {
        counter += advance;
        if (counter >= 1.0)
        {
            // Keeping the remainder, not zeroing it, makes fractional lengths work: at 2.5
            // samples, holds last 2 or 3 and average 2.5.
            counter -= 1.0;
            held[0] = std::round(left[i] * step) / step; // halves away from zero
            held[1] = std::round(right[i] * step) / step;
        }
        left[i] += (held[0] - left[i]) * mix;
        right[i] += (held[1] - right[i]) * mix;
    }
}

void FoldFx::reset()
{
    tone[0].reset();
    tone[1].reset();
}

void FoldFx::process(float* left, float* right, int numSamples, const float* p, const float*, int, const FxContext&)
{
    const float gain = p[0];
    const float bias = p[1];
    const float mix = p[2];
    const float toneStep = OnePole::step(p[3], sr);
    const float rest = std::sin(bias); // the folder's output at silence
    float* channels[2] = { left, right };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = channels[c][i];
            // Past the sine's peak a louder input comes back down: with gain 2 and no bias, 0.5
            // gives sin(1.5), about 1.0, but 1.0 gives sin(3), about 0.14.
            const float folded = std::sin(gain * x * 1.5f + bias) - rest;
            // Only the folded part goes through the tone filter; the dry part keeps its full
            // spectrum.
            channels[c][i] = x * (1.0f - mix) + tone[c].process(folded, toneStep) * 0.7f * mix;
        }
}
} // namespace mqe::units
