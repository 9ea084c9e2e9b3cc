/*
 * Produces the delay modulation of both channels in two passes. A sequential pass advances one
 * shared phase and, at each half-cycle change, both random streams, recording the per-sample
 * phase, fade and random values in run. lanes::lfoShape then turns that record into output across
 * the whole run, and does so a second time with the previous shape while a crossfade is under way.
 * prepare stores the random states that reset restores, so it has to come first.
 */
#include "TapeLfo.h"

#include "DeckLanes.h"

#include <algorithm>

namespace bvx
{

namespace
{

int clampShape (int s) noexcept
{
    return std::clamp (s, static_cast<int> (TapeLfo::sine), static_cast<int> (TapeLfo::random));
}

} // namespace

void TapeLfo::prepare (double newSampleRate, std::uint32_t seed) noexcept
{
    sampleRate = newSampleRate;
    shapeFadeStep = static_cast<float> (1.0 / (0.08 * sampleRate));
    lfoPhase = 0.0f;
    shapeFade = 1.0f;
    previousRandomL = previousRandomR = 0.0f;

    randomStateL = xorshift32::seeded (seed * 747796405u + 1u);
    randomStateR = xorshift32::seeded (seed * 2891336453u + 7u);
    currentRandomL = xorshift32::nextUniform (randomStateL);
    currentRandomR = xorshift32::nextUniform (randomStateR);
    // Saved after the first draw, so the draw in reset yields the second value of each sequence.
    preparedStateL = randomStateL;
    preparedStateR = randomStateR;
}

void TapeLfo::reset (int newShape) noexcept
{
    // Phase 0 lies in the first half cycle; a leftover 1 here would make the next render see a
    // change and draw new targets at once.
    halfCycle = 0;
    shape = previousShape = clampShape (newShape);
    shapeFade = 1.0f;
    lfoPhase = 0.0f;
    previousRandomL = previousRandomR = 0.0f;
    randomStateL = preparedStateL;
    randomStateR = preparedStateR;
    currentRandomL = xorshift32::nextUniform (randomStateL);
    currentRandomR = xorshift32::nextUniform (randomStateR);
}

float TapeLfo::phaseStep (float rateHz) const noexcept
{
    // At 48000 Hz the largest step is 20 / 48000, about 0.000417, so the single subtraction in
    // render is enough to wrap the phase.
    return static_cast<float> (std::clamp (rateHz, 0.0f, 20.0f) / sampleRate);
}

void TapeLfo::render (int requestedShape, float step, const float* spread, float* left, float* right, int n,
                      bool wanted) noexcept
{
    // The requested shape is the same for every sample of the run: a change starts the
    // crossfade at its first sample.
    const int s = clampShape (requestedShape);
    if (n > 0 && s != shape)
    {
        previousShape = shape;
        shape = s;
        shapeFade = 0.0f;
    }

    // The random values hold for a half cycle: they are written once per stretch between two
    // half-cycle changes rather than sample by sample.
    int stretchStart = 0;
    const auto holdStretch = [this, &stretchStart] (int end) {
        const auto fill = [stretchStart, end] (float* values, float value) { std::fill (values + stretchStart, values + end, value); };
        fill (run.half, static_cast<float> (halfCycle));
        fill (run.previousL, previousRandomL);
        fill (run.currentL, currentRandomL);
        fill (run.previousR, previousRandomR);
        fill (run.currentR, currentRandomR);
        stretchStart = end;
    };

    bool fading = false;
    for (int i = 0; i < n; ++i)
    {
        lfoPhase += step;
        if (lfoPhase >= 1.0f)
            lfoPhase -= 1.0f;

        // Every half cycle the random streams move on, whatever the shape.
        const int h = lfoPhase >= 0.5f ? 1 : 0;
        if (h != halfCycle)
        {
            // Must run before the values below change: with a change at sample 40, samples 0 to 39
            // get the old targets and the next stretch starts at 40.
            holdStretch (i);
            halfCycle = h;
            previousRandomL = currentRandomL;
            previousRandomR = currentRandomR;
            currentRandomL = xorshift32::nextUniform (randomStateL);
            currentRandomR = xorshift32::nextUniform (randomStateR);
        }

        run.phase[i] = lfoPhase;
        // Recorded before it is stepped, so the first sample after a shape change has fade 0 and
        // is still entirely the previous shape.
        run.fade[i] = shapeFade;
        if (shapeFade < 1.0f)
        {
            fading = true;
            shapeFade = std::min (1.0f, shapeFade + shapeFadeStep);
        }
    }
    holdStretch (n);

    // Checked only after the loop, so phase, random streams and fade stay in time while the output
    // is zero.
    if (! wanted)
    {
        std::fill (left, left + n, 0.0f);
        if (right != nullptr)
            std::fill (right, right + n, 0.0f);
        return;
    }

    shapeValues (shape, run, spread, left, right, n);
    if (! fading)
        return;

    // An 80 ms crossfade from the previous shape; samples past its end keep the new value as is.
    float oldLeft[maxRun], oldRight[maxRun];
    shapeValues (previousShape, run, spread, oldLeft, right != nullptr ? oldRight : nullptr, n);
    for (int i = 0; i < n; ++i)
    {
        const float f = run.fade[i];
        // With f = 0.25, an old value of 0.2 and a new one of 0.6 this gives 0.3.
        left[i] = bitSelect (f < 1.0f, oldLeft[i] + f * (left[i] - oldLeft[i]), left[i]);
    }
    if (right != nullptr)
        for (int i = 0; i < n; ++i)
        {
            const float f = run.fade[i];
            right[i] = bitSelect (f < 1.0f, oldRight[i] + f * (right[i] - oldRight[i]), right[i]);
        }
}

void TapeLfo::shapeValues (int s, const Run& r, const float* spread, float* left, float* right, int n) noexcept
{
    const lanes::LfoRun values { r.phase, r.half, r.previousL, r.currentL, r.previousR, r.currentR };
    lanes::lfoShape (s, values, spread, left, right, n);
}

} // namespace bvx
