#pragma once

namespace dvn
{

// One second-order section in transposed direct form II (a0 normalised to 1). The coefficients
// are designed in double from the audio-EQ cookbook and stored as floats; each design takes the
// corner in Hz and the divisor of sin(w0) that gives alpha (1.414 for a Butterworth corner).
// Freshly constructed it passes the signal unchanged.
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    float process(float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void clear() noexcept { s1 = s2 = 0.0f; }

    // Coefficients only; the states stay.
    void setPassThrough() noexcept;
    void setLowPass(double sampleRate, double hz, double alphaDivisor) noexcept;
    void setHighPass(double sampleRate, double hz, double alphaDivisor) noexcept;
    void setPeak(double sampleRate, double hz, double alphaDivisor, double gainDb) noexcept;
    // Shelves with shelf slope 1.
    void setLowShelf(double sampleRate, double hz, double gainDb) noexcept;
    void setHighShelf(double sampleRate, double hz, double gainDb) noexcept;

private:
    void setNormalised(double nb0, double nb1, double nb2, double a0, double na1, double na2) noexcept;
};

} // namespace dvn
