#pragma once

#include "UnitRig.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

// What every plain unit is built from, each written straight from the units' common
// rules: a ring with a linear-interpolating read, a one-pole low-pass, LFO phases in double and
// sines evaluated in single precision.
namespace lvplain
{
using Values = lvtest::Values;
inline constexpr float kPi = std::numbers::pi_v<float>;

// A unit sample by sample; the test runs it in the same 32-sample calls as the real one.
struct Unit
{
    virtual ~Unit() = default;
    virtual void prepare(double rate) = 0; // sizes for the rate and starts from rest
    virtual void process(float* left, float* right, int n, const Values& p, const Values& u, int variant,
                         const mqe::FxContext& context) = 0;
};

struct Ring
{
    std::vector<float> data;
    void size(int length) { data.assign(static_cast<std::size_t>(length), 0.0f); }
    int length() const { return static_cast<int>(data.size()); }
    float& at(int i) { return data[static_cast<std::size_t>(((i % length()) + length()) % length())]; }
    // The fractional position w − delay, wrapped once, read between its integer part and the next.
    float read(int w, double delay)
    {
        double position = w - delay;
        if (position < 0.0)
            position += length();
        const int index = static_cast<int>(position);
        const auto fraction = static_cast<float>(position - index);
        return at(index) + (at(index + 1) - at(index)) * fraction;
    }
};

// 1 − c of the one-pole low-pass at `hz`: c = exp(−2π f / sr).
inline float onePoleStep(float hz, double rate) { return 1.0f - std::exp(-2.0f * kPi * hz / static_cast<float>(rate)); }

inline double advance(double phase, double step)
{
    phase += step;
    return phase >= 1.0 ? phase - 1.0 : phase;
}

inline float sine(double phase, double offset = 0.0) { return std::sin(2.0f * kPi * static_cast<float>(phase + offset)); }

inline double beatSamples(const mqe::FxContext& c) { return c.sampleRate * 60.0 / std::clamp(c.bpm, 30.0, 300.0); }

inline float fraction(double x) { return static_cast<float>(x - std::floor(x)); }
} // namespace lvplain
