#pragma once

#include "lanes/FloatLanes.h"

#include <algorithm>
#include <cmath>

// The small filter sections of the rotary speaker and its room.
namespace tvq
{

inline constexpr double kPi = 3.14159265358979323846;

// One-pole coefficient for a corner frequency at the rate the filter runs at, the corner limited
// to 0.49 times that rate. The low-pass runs y += c*(x - y).
inline float onePoleCoefficient(double hz, double rate)
{
    return static_cast<float>(1.0 - std::exp(-2.0 * kPi * std::min(0.49 * rate, hz) / rate));
}

// Per-sample coefficient of a ramp or follower with time constant `seconds`.
inline float timeCoefficient(double seconds, double rate)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (seconds * rate)));
}

// Second-order section in transposed direct form II.
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    float process(float x)
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void clear() { s1 = s2 = 0.0f; }

    static Biquad lowPass(double hz, double q, double rate) { return design(Kind::lowPass, hz, q, 0.0, rate); }
    static Biquad highPass(double hz, double q, double rate) { return design(Kind::highPass, hz, q, 0.0, rate); }
    static Biquad peak(double hz, double gainDb, double q, double rate) { return design(Kind::peak, hz, q, gainDb, rate); }

private:
    enum class Kind { lowPass, highPass, peak };

    // The usual cookbook formulas, the frequency limited to 0.45 times the rate.
    static Biquad design(Kind kind, double hz, double q, double gainDb, double rate)
    {
        const double w0 = 2.0 * kPi * std::min(hz, 0.45 * rate) / rate;
        const double cosW = std::cos(w0);
        const double alpha = std::sin(w0) / (2.0 * q);
        double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
        switch (kind)
        {
        case Kind::lowPass:
            b0 = b2 = (1.0 - cosW) / 2.0;
            b1 = 1.0 - cosW;
            a0 = 1.0 + alpha;
            a1 = -2.0 * cosW;
            a2 = 1.0 - alpha;
            break;
        case Kind::highPass:
            b0 = b2 = (1.0 + cosW) / 2.0;
            b1 = -(1.0 + cosW);
            a0 = 1.0 + alpha;
            a1 = -2.0 * cosW;
            a2 = 1.0 - alpha;
            break;
        case Kind::peak:
        {
            const double a = std::pow(10.0, gainDb / 40.0);
            b0 = 1.0 + alpha * a;
            b1 = -2.0 * cosW;
            b2 = 1.0 - alpha * a;
            a0 = 1.0 + alpha / a;
            a1 = -2.0 * cosW;
            a2 = 1.0 - alpha / a;
            break;
        }
        }
        Biquad section;
        section.b0 = static_cast<float>(b0 / a0);
        section.b1 = static_cast<float>(b1 / a0);
        section.b2 = static_cast<float>(b2 / a0);
        section.a1 = static_cast<float>(a1 / a0);
        section.a2 = static_cast<float>(a2 / a0);
        return section;
    }
};

// First-order section y = b0*x + b1*x[n-1] - a1*y[n-1], used for the preamp's emphasis pair.
struct FirstOrder
{
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    float x1 = 0.0f, y1 = 0.0f;

    float process(float x)
    {
        const float y = b0 * x + b1 * x1 - a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    void clear() { x1 = y1 = 0.0f; }

    // (2s + w)/(s + w) with w = 2*pi*hz: unity below the corner, gain 2 above it. Bilinear with
    // prewarping at the corner.
    static FirstOrder emphasis(double hz, double rate) { return bilinear(2.0, 1.0, 1.0, 1.0, hz, rate); }
    // (s + w)/(2s + w): the exact inverse of emphasis.
    static FirstOrder deEmphasis(double hz, double rate) { return bilinear(1.0, 1.0, 2.0, 1.0, hz, rate); }

private:
    // (ns*s + nw*w)/(ds*s + dw*w) with s = k*(1 - 1/z)/(1 + 1/z), k = w/tan(w/(2*rate)).
    static FirstOrder bilinear(double ns, double nw, double ds, double dw, double hz, double rate)
    {
        const double w = 2.0 * kPi * hz;
        const double k = w / std::tan(w / (2.0 * rate));
        const double a0 = ds * k + dw * w;
        FirstOrder section;
        section.b0 = static_cast<float>((ns * k + nw * w) / a0);
        section.b1 = static_cast<float>((nw * w - ns * k) / a0);
        section.a1 = static_cast<float>((dw * w - ds * k) / a0);
        return section;
    }
};

} // namespace tvq
