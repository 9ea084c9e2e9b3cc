/*
 * Turns corner, q and gain into normalised second-order coefficients; cornerRadians yields a w in
 * the form the three designs take, and none of them touches filter state.
 */
#include "Biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bvx
{

Biquad::Coefficients Biquad::lowPass (double w, double q) noexcept
{
    const double cosW = std::cos (w);
    const double alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    Coefficients k;
    // The b terms sum to the same value as 1 + a1 + a2, so gain at DC is 1.
    k.b0 = static_cast<float> ((1.0 - cosW) * 0.5 / a0);
    k.b1 = static_cast<float> ((1.0 - cosW) / a0);
    k.b2 = k.b0;
    k.a1 = static_cast<float> (-2.0 * cosW / a0);
    k.a2 = static_cast<float> ((1.0 - alpha) / a0);
    return k;
}

Biquad::Coefficients Biquad::highPass (double w, double q) noexcept
{
    const double cosW = std::cos (w);
    const double alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    Coefficients k;
    // Here the b terms cancel at DC, while gain at Nyquist is 1.
    k.b0 = static_cast<float> ((1.0 + cosW) * 0.5 / a0);
    k.b1 = static_cast<float> (-(1.0 + cosW) / a0);
    k.b2 = k.b0;
    k.a1 = static_cast<float> (-2.0 * cosW / a0);
    k.a2 = static_cast<float> ((1.0 - alpha) / a0);
    return k;
}

Biquad::Coefficients Biquad::peaking (double w, double q, double gainDb) noexcept
{
    const double cosW = std::cos (w);
    const double alpha = std::sin (w) / (2.0 * q);
    // Half the gain in dB goes each way: at the centre the response is a * a, so +12 dB gives a =
    // 1.995 and gain 3.98.
    const double a = std::pow (10.0, gainDb / 40.0);
    const double a0 = 1.0 + alpha / a;
    Coefficients k;
    k.b0 = static_cast<float> ((1.0 + alpha * a) / a0);
    k.b1 = static_cast<float> (-2.0 * cosW / a0);
    k.b2 = static_cast<float> ((1.0 - alpha * a) / a0);
    k.a1 = k.b1;
    k.a2 = static_cast<float> ((1.0 - alpha / a) / a0);
    return k;
}

double cornerRadians (double cornerHz, double floorHz, double sampleRate) noexcept
{
    // Staying under Nyquist keeps sin (w) positive: 30000 Hz at 48000 becomes 23520.
    const double hz = cornerHz < floorHz ? floorHz : std::min (0.49 * sampleRate, cornerHz);
    return 2.0 * std::numbers::pi * hz / sampleRate;
}

} // namespace bvx
