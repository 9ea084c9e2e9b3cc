/*
 * Turns a corner in Hz, and for the peak and shelves a gain in dB, into the coefficients the
 * per-sample filter uses. Each design converts the corner into an angle per sample, forms six
 * unscaled terms in double and hands them to setNormalised, which stores the five that remain. The
 * pass-through needs no design and is written directly.
 */
#include "Biquad.h"

#include <cmath>
#include <numbers>

namespace dvn
{

namespace
{
double radians(double sampleRate, double hz) noexcept
{
    return 2.0 * std::numbers::pi * hz / sampleRate;
}
} // namespace

void Biquad::setNormalised(double nb0, double nb1, double nb2, double a0, double na1, double na2) noexcept
{
    // The quotients are taken in double and rounded once to float. a0 must not be 0; the low-pass
    // passes 1 + alpha, which is above 1 for a corner between 0 and half the sample rate.
    b0 = static_cast<float>(nb0 / a0);
    b1 = static_cast<float>(nb1 / a0);
    b2 = static_cast<float>(nb2 / a0);
    a1 = static_cast<float>(na1 / a0);
    a2 = static_cast<float>(na2 / a0);
}

void Biquad::setPassThrough() noexcept
{
    b0 = 1.0f;
    b1 = b2 = a1 = a2 = 0.0f;
}

void Biquad::setLowPass(double sampleRate, double hz, double alphaDivisor) noexcept
{
    const double w = radians(sampleRate, hz);
    const double cosw = std::cos(w), alpha = std::sin(w) / alphaDivisor;
    // The b terms and the a terms both add up to 2 - 2 cos w, so the gain at 0 Hz is 1.
    setNormalised((1.0 - cosw) * 0.5, 1.0 - cosw, (1.0 - cosw) * 0.5, 1.0 + alpha, -2.0 * cosw, 1.0 - alpha);
}

void Biquad::setHighPass(double sampleRate, double hz, double alphaDivisor) noexcept
{
    const double w = radians(sampleRate, hz);
    const double cosw = std::cos(w), alpha = std::sin(w) / alphaDivisor;
    setNormalised((1.0 + cosw) * 0.5, -(1.0 + cosw), (1.0 + cosw) * 0.5, 1.0 + alpha, -2.0 * cosw, 1.0 - alpha);
}

void Biquad::setPeak(double sampleRate, double hz, double alphaDivisor, double gainDb) noexcept
{
    const double w = radians(sampleRate, hz);
    const double cosw = std::cos(w), alpha = std::sin(w) / alphaDivisor;
    // Half the decibels, because a acts in both numerator and denominator: 12 dB gives a = 1.995
    // and a gain of a * a = 3.98 at hz. A gain of 0 dB gives a = 1 and two equal polynomials.
    const double a = std::pow(10.0, gainDb / 40.0);
    setNormalised(1.0 + alpha * a, -2.0 * cosw, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cosw, 1.0 - alpha / a);
}

void Biquad::setLowShelf(double sampleRate, double hz, double gainDb) noexcept
{
    const double w = radians(sampleRate, hz);
    const double cosw = std::cos(w);
    const double a = std::pow(10.0, gainDb / 40.0);
    const double alpha = std::sin(w) / std::numbers::sqrt2; // shelf slope 1
    const double k = 2.0 * std::sqrt(a) * alpha;
    // The gain is a * a at 0 Hz and 1 at half the sample rate.
    setNormalised(a * ((a + 1.0) - (a - 1.0) * cosw + k),
                  2.0 * a * ((a - 1.0) - (a + 1.0) * cosw),
                  a * ((a + 1.0) - (a - 1.0) * cosw - k),
                  (a + 1.0) + (a - 1.0) * cosw + k,
                  -2.0 * ((a - 1.0) + (a + 1.0) * cosw),
                  (a + 1.0) + (a - 1.0) * cosw - k);
}

void Biquad::setHighShelf(double sampleRate, double hz, double gainDb) noexcept
{
    const double w = radians(sampleRate, hz);
    const double cosw = std::cos(w);
    const double a = std::pow(10.0, gainDb / 40.0);
    const double alpha = std::sin(w) / std::numbers::sqrt2; // shelf slope 1
    const double k = 2.0 * std::sqrt(a) * alpha;
    // Here the ends swap: 1 at 0 Hz and a * a at half the sample rate.
    setNormalised(a * ((a + 1.0) + (a - 1.0) * cosw + k),
                  -2.0 * a * ((a - 1.0) + (a + 1.0) * cosw),
                  a * ((a + 1.0) + (a - 1.0) * cosw - k),
                  (a + 1.0) - (a - 1.0) * cosw + k,
                  2.0 * ((a - 1.0) - (a + 1.0) * cosw),
                  (a + 1.0) - (a - 1.0) * cosw - k);
}

} // namespace dvn
