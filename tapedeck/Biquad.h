#pragma once

namespace bvx
{

// A second-order section in transposed direct form II, coefficients normalised to a0 = 1.
// Freshly constructed it passes the signal unchanged.
struct Biquad
{
    struct Coefficients
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    Coefficients c;
    float z1 = 0.0f, z2 = 0.0f;

    float process (float x) noexcept
    {
        const float y = c.b0 * x + z1;
        z1 = c.b1 * x - c.a1 * y + z2;
        z2 = c.b2 * x - c.a2 * y;
        return y;
    }

    void clearState() noexcept { z1 = z2 = 0.0f; }

    // RBJ audio-EQ cookbook designs, computed in double and stored as floats.
    // w is the corner in radians per sample; alpha = sin (w) / (2 q).
    static Coefficients lowPass (double w, double q) noexcept;
    static Coefficients highPass (double w, double q) noexcept;
    static Coefficients peaking (double w, double q, double gainDb) noexcept;
};

// Corner in radians per sample: the corner is raised to floorHz and limited to 0.49 x sampleRate.
double cornerRadians (double cornerHz, double floorHz, double sampleRate) noexcept;

} // namespace bvx
