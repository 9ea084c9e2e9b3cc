/*
 * Turns the drive into curve constants and filter coefficients, and runs one channel's saturation
 * in two steps. shapeRun extends the stored histories with the new samples, has them oversampled
 * and shaped, and keeps the tail for the next run. finishRun then filters that result and mixes it
 * into the clean signal in place, so it has to follow shapeRun for the same samples.
 */
#include "TapeSaturation.h"

#include "DeckLanes.h"

#include <algorithm>
#include <cmath>

namespace bvx
{

bool SaturationCurve::update (float drive, double sampleRate,
                              Biquad::Coefficients& emphasis, Biquad::Coefficients& bump) noexcept
{
    const float d = std::clamp (drive, 0.0f, 1.0f);
    // Compared with the last drive applied, so slow movements add up until they count. The initial
    // -1 lets the first call through.
    if (std::abs (d - lastDrive) < 0.0001f)
        return false;
    lastDrive = d;

    const double dd = d;
    const double gain = 15.0 * dd * dd + 1.0;
    const double tb = std::tanh (0.45 * dd);
    preGain = static_cast<float> (gain);
    bias = static_cast<float> (0.45 * dd);
    tanhBias = static_cast<float> (tb);
    // The inverse of the curve's slope at zero input. At drive 1, gain is 16 and tb about 0.422,
    // so norm is about 1 / (0.822 * 16) = 0.076.
    norm = static_cast<float> (1.0 / ((1.0 - tb * tb) * gain));

    // The requested corner falls from 9000 Hz at drive 0 to 4500 Hz at drive 1.
    emphasis = Biquad::lowPass (cornerRadians (9000.0 * (1.0 - 0.5 * dd), 10.0, sampleRate), 0.6);
    bump = Biquad::peaking (cornerRadians (90.0, 10.0, sampleRate), 0.8, 2.5 * dd);
    return true;
}

void TapeSaturation::clear() noexcept
{
    // The two biquads are not touched here; shapeRun clears their state on re-entry.
    upHistory.fill (0.0f);
    evenHistory.fill (0.0f);
    oddHistory.fill (0.0f);
    saturationActive = false;
}

void TapeSaturation::setCoefficients (const Biquad::Coefficients& emphasisCoefficients,
                                      const Biquad::Coefficients& bumpCoefficients) noexcept
{
    emphasis.c = emphasisCoefficients;
    bump.c = bumpCoefficients;
}

void TapeSaturation::finishRun (TapeSaturation& first, float* firstIo, const float* firstShaped,
                                TapeSaturation* second, float* secondIo, const float* secondShaped,
                                const float* mix, int n) noexcept
{
    Biquad* emphasis[2] = { &first.emphasis, second != nullptr ? &second->emphasis : nullptr };
    Biquad* bump[2] = { &first.bump, second != nullptr ? &second->bump : nullptr };
    float* io[2] = { firstIo, secondIo };
    const float* shaped[2] = { firstShaped, secondShaped };
    lanes::finishSaturation (emphasis, bump, io, shaped, mix, second != nullptr ? 2 : 1, n);
}

void TapeSaturation::shapeRun (const SaturationCurve& curve, const float* early, float* shaped, int n) noexcept
{
    constexpr int h = historyLength;

    if (! saturationActive)
    {
        // Re-entering after a pause: start from silence, never from stale samples.
        clear();
        emphasis.clearState();
        bump.clearState();
        saturationActive = true;
    }

    // Each line is the history followed by this run, so every filter reads contiguously.
    float up[h + maxRun], even[h + maxRun], odd[h + maxRun];
    std::copy (upHistory.begin(), upHistory.end(), up);
    std::copy (early, early + n, up + h);
    std::copy (evenHistory.begin(), evenHistory.end(), even);
    std::copy (oddHistory.begin(), oddHistory.end(), odd);

    lanes::oversampleShape (curve, up, even, odd, shaped, n);

    // Also right for runs shorter than the history: with n = 10 it keeps 14 old values and the 10
    // new ones.
    std::copy (up + n, up + n + h, upHistory.begin());
    std::copy (even + n, even + n + h, evenHistory.begin());
    std::copy (odd + n, odd + n + h, oddHistory.begin());
}

} // namespace bvx
