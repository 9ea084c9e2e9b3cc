/*
 * Turns one input sample at a time into the wet sample of a modulated delay line. prepare works
 * out the rate-dependent coefficients and ends in reset, so it comes first; run then goes once per
 * sample and keeps its state in the voice. The control value u ties the steps together: it sets
 * the bucket clock, the hiss level and the offset that the DC blockers take out again.
 */
#pragma once

// One bucket-brigade chorus voice, sample by sample: a 1 Hz triangle through a rise/fall slew sets
// the control value, the control value the bucket clock; the soft-clipped, band-limited input is
// sampled into 512 buckets at the clock's ticks (interpolated to the tick instant), read out 512
// ticks later with clock-dependent noise, reconstructed and freed of DC.

#include "ReferenceBlocks.h"

#include <array>

namespace dvn::reference
{

struct ChorusVoice
{
    struct Svf
    {
        float s1 = 0, s2 = 0, a1 = 0, a2 = 0, a3 = 0, k = 1;
        float run(float x)
        {
            const float e3 = x - s2;
            const float e1 = a1 * s1 + a2 * e3;
            const float e2 = s2 + a2 * s1 + a3 * e3;
            // Trapezoidal integrator update; e1 to e3 must be worked out from the old states
            // first.
            s1 = 2 * e1 - s1;
            s2 = 2 * e2 - s2;
            return e2;
        }
    };
    struct HighPass
    {
        float b0 = 1, b1 = -1, a1 = 0, x1 = 0, y1 = 0;
        void design(double sampleRate, double f)
        {
            const double r = static_cast<double>(static_cast<float>(sampleRate));
            const double K = 2 * r, T = K * std::tan(pi * f / r);
            b0 = static_cast<float>(K / (K + T));
            b1 = -b0;
            a1 = static_cast<float>((T - K) / (K + T));
        }
        float run(float x)
        {
            const float y = b0 * x + b1 * x1 - a1 * y1;
            x1 = x;
            y1 = y;
            return y;
        }
    };

    double rate = 48000;
    float amount = 0;
    float smoothing = 0, depth = 0.1225f, centre = 0.6f, smoothedAmount = 0;
    float y = 0.6f, rise = 0, fall = 0;
    Svf sections[4];
    HighPass dc15, dc5;
    std::array<float, 512> buckets {};
    int index = 0;
    double clock = 0;
    float previous = 0, bucketOut = 0;
    float phase = 0;
    int countdown = 0;
    std::uint32_t noise = 0, seed = 0;
    float startPhase = 0;

    void prepare(double sampleRate, std::uint32_t noiseSeed, float start)
    {
        seed = noiseSeed;
        startPhase = start;
        rate = sampleRate;
        smoothing = timeConstant(0.02, rate);
        rise = static_cast<float>(1 / (0.0025 * rate));
        fall = static_cast<float>(1 / (0.012 * rate));
        // Each pair of sections with these two dampings forms a low-pass close to a fourth-order
        // Butterworth.
        sections[0].k = sections[2].k = 1.84842885f;
        sections[1].k = sections[3].k = 0.76511091f;
        dc15.design(rate, 15);
        dc5.design(rate, 5);
        reset();
    }
    void reset()
    {
        for (auto& s : sections)
            s.s1 = s.s2 = 0;
        dc15.x1 = dc15.y1 = dc5.x1 = dc5.y1 = 0;
        buckets.fill(0);
        index = 0;
        clock = 0;
        previous = bucketOut = 0;
        phase = startPhase;
        // Zero makes the next run design the filters at once instead of waiting out the count.
        countdown = 0;
        noise = seed;
        y = 0.6f;
        depth = 0.1225f;
        centre = 0.6f;
        smoothedAmount = amount;
    }

    // One wet sample; `amountOut` receives the smoothed amount.
    float run(float in, float& amountOut)
    {
        const float sr = static_cast<float>(rate);
        const float m = phase;
        const float tri = m < 0.5f ? 4 * m - 1 : 3 - 4 * m;
        phase += 1 / sr;
        if (phase >= 1)
            phase -= 1;

        depth += (0.1225f - depth) * smoothing;
        centre += (0.6f - centre) * smoothing;
        smoothedAmount += (amount - smoothedAmount) * smoothing;
        amountOut = smoothedAmount;

        // With depth 0.1225 and centre 0.6, d swings 0.624 ± 0.06125; u = 0.56275 gives a delay
        // near 9.4 ms and a clock near 54 kHz.
        const float d = 0.5f * depth * tri + (1.24f * centre - 0.12f);
        const float target = d < 0 ? 1 : 1 - std::min(d, 1.0f);
        // y falls while the delay grows, and the lower y is, the slower it falls: at y = 0.35 the
        // 12 ms stretch to about 35 ms. Shortening uses a fixed 2.5 ms.
        const float r = target > y ? rise : fall / (1 + 3 * (1 - y));
        y += (target - y) * std::min(r, 1.0f);
        const float u = 1 - y;

        const float delay = 0.0006f * std::exp(4.8928523f * u);
        const double v = 512.0 / delay;

        // The count goes from 8 down to 1, so the four filters get a new common corner every
        // eighth sample.
        if (countdown < 2)
        {
            const float fc = std::min(0.45f * static_cast<float>(v), 7500.0f);
            const float w = fc < 10 ? 10 * static_cast<float>(pi) : static_cast<float>(pi) * std::min(0.48f * sr, fc);
            const float g = std::tan(w / sr);
            for (auto& s : sections)
            {
                s.a1 = 1 / (1 + g * (g + s.k));
                s.a2 = g * s.a1;
                s.a3 = g * s.a2;
            }
            countdown = 8;
        }
        else
            countdown -= 1;

        const float x = 0.7f * std::tanh(in / 0.7f);
        const float G = sections[1].run(sections[0].run(x));

        const double step = v / rate, P = clock + step;
        // A sample can hold no tick, one or several. With clock 0.7 and step 0.6 the tick at 1
        // lies halfway, so the bucket gets the mean of previous and G; without a tick bucketOut
        // holds.
        for (double b = std::floor(clock) + 1; b <= P; b += 1)
        {
            // Read before write: the slot still holds what was stored 512 ticks ago.
            bucketOut = buckets[(size_t) index];
            buckets[(size_t) index] = previous + (G - previous) * static_cast<float>((b - clock) / step);
            index = (index + 1) % 512;
        }
        clock = P - std::floor(P);
        previous = G;

        // This xorshift never leaves zero, so a seed of 0 gives no hiss.
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        const float hiss = static_cast<float>(static_cast<std::int32_t>(noise)) * 0x1.0p-31f;

        const float rOut = bucketOut + hiss * std::pow(10.0f, (24 * u - 80) / 20);
        const float z = sections[3].run(sections[2].run(rOut));
        const float h = dc15.run(z + 0.8f * u);
        return dc5.run(0.66f * h);
    }
};

} // namespace dvn::reference
