#include "TapeSaturation.h"

#include <algorithm>
#include <cmath>

namespace bvx
{

float SaturationCurve::shape (float x) const noexcept
{
    return (std::tanh (x * preGain + bias) - tanhBias) * norm;
}

bool SaturationCurve::update (float drive, double sampleRate,
                              Biquad::Coefficients& emphasis, Biquad::Coefficients& bump) noexcept
{
    const float d = std::clamp (drive, 0.0f, 1.0f);
    if (std::abs (d - lastDrive) < 0.0001f)
        return false;
    lastDrive = d;

    const double dd = d;
    const double gain = 15.0 * dd * dd + 1.0;
    const double tb = std::tanh (0.45 * dd);
    preGain = static_cast<float> (gain);
    bias = static_cast<float> (0.45 * dd);
    tanhBias = static_cast<float> (tb);
    norm = static_cast<float> (1.0 / ((1.0 - tb * tb) * gain));

    emphasis = Biquad::lowPass (cornerRadians (9000.0 * (1.0 - 0.5 * dd), 10.0, sampleRate), 0.6);
    bump = Biquad::peaking (cornerRadians (90.0, 10.0, sampleRate), 0.8, 2.5 * dd);
    return true;
}

void TapeSaturation::clear() noexcept
{
    upHistory.fill (0.0f);
    evenHistory.fill (0.0f);
    oddHistory.fill (0.0f);
    historyIndex = 0;
    saturationActive = false;
}

void TapeSaturation::setCoefficients (const Biquad::Coefficients& emphasisCoefficients,
                                      const Biquad::Coefficients& bumpCoefficients) noexcept
{
    emphasis.c = emphasisCoefficients;
    bump.c = bumpCoefficients;
}

float TapeSaturation::process (const SaturationCurve& curve, float clean, float early, float mix) noexcept
{
    if (! saturationActive)
    {
        // Re-entering after a pause: start from silence, never from stale samples.
        clear();
        emphasis.clearState();
        bump.clearState();
        saturationActive = true;
    }

    historyIndex = (historyIndex + 1) & historyMask;
    const int index = historyIndex;
    upHistory[static_cast<size_t> (index)] = early;

    // Up-sample: the even phase is the half-band interpolation, the odd phase is the centre tap.
    float even = 0.0f;
    for (int k = 0; k < 24; ++k)
        even += halfbandTaps[static_cast<size_t> (k)] * upHistory[static_cast<size_t> ((index - k) & historyMask)];
    even *= 2.0f;
    const float odd = upHistory[static_cast<size_t> ((index - 11) & historyMask)];

    evenHistory[static_cast<size_t> (index)] = curve.shape (even);
    oddHistory[static_cast<size_t> (index)] = curve.shape (odd);

    // Down-sample: both phases now carry halfbandDelay samples of delay.
    float z = 0.0f;
    for (int k = 0; k < 24; ++k)
        z += halfbandTaps[static_cast<size_t> (k)] * evenHistory[static_cast<size_t> ((index - k) & historyMask)];
    z += 0.5f * oddHistory[static_cast<size_t> ((index - 12) & historyMask)];

    // Soften only what the curve added, then the head bump on the whole.
    const float u = clean + emphasis.process (z - clean);
    const float v = bump.process (u);

    return mix > 0.9999f ? v : clean + mix * (v - clean);
}

} // namespace bvx
