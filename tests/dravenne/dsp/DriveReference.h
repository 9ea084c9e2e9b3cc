/*
 * Saturates one or two channels in place. The caller runs prepare once, aims the glide at a drive
 * amount and calls run per block; run moves the glide in chunks of up to 32 samples and has update
 * rederive the coefficients from it. Each channel keeps its own filter and shaper state, while the
 * powers and the auto gain are shared, so both sides of a stereo signal get the same gain.
 */
#pragma once

// The drive stage, sample by sample: a low-shelf cut, the pre-gain, a biased tanh anti-aliased by
// its first antiderivative (in double), the shelf back up, a darkening low-pass, DC removal and
// the loudness match against the dry signal; it fades in over the first tenth of the drive.

#include "ReferenceBlocks.h"

namespace dvn::reference
{

struct Drive
{
    double rate = 48000;
    Glide glide;
    Section pre[2], post[2], low[2];
    float dcCoefficient = 0, dc[2] = {};
    double previousIn[2] = {}, previousF[2] = {};
    double bias = 0;
    float preGain = 1, tanhBias = 0, normalisation = 1, wet = 0;
    float last = -1;
    float dryPower = 0, wetPower = 0, autoGain = 1, powerCoefficient = 0, gainCoefficient = 0;
    bool active = false;

    // The antiderivative of tanh, log(cosh(x)), written so that a large x cannot overflow as cosh
    // would.
    static double F(double x)
    {
        const double a = std::abs(x);
        return a + std::log1p(std::exp(-2 * a)) - std::numbers::ln2;
    }

    void prepare(double sampleRate)
    {
        rate = sampleRate;
        glide.start(rate, 0);
        dcCoefficient = corner(8, rate);
        powerCoefficient = timeConstant(0.3, rate);
        gainCoefficient = timeConstant(0.2, rate);
        clear();
        // No drive amount is -1, so update cannot return early and keep coefficients designed for
        // an earlier rate.
        last = -1;
        update(0);
    }
    void clear()
    {
        for (int c = 0; c < 2; ++c)
        {
            pre[c].clear();
            post[c].clear();
            low[c].clear();
            dc[c] = 0;
            previousIn[c] = 0;
            previousF[c] = F(bias);
        }
        dryPower = wetPower = 0;
        autoGain = 1;
    }

    void update(float d)
    {
        if (d == last)
            return;
        last = d;
        // 0 dB at drive 0, about 17.8 dB at 0.5 and 30 dB at 1.
        preGain = std::pow(10.0f, 30.0f * std::pow(d, 0.75f) / 20.0f);
        const double newBias = 0.2 * static_cast<double>(d);
        if (std::abs(newBias - bias) > 1e-12)
        {
            // Moves the stored antiderivative to the new bias. Otherwise the next difference
            // quotient would mix two biases, and the jump divided by a small input step would give
            // a spike.
            for (int c = 0; c < 2; ++c)
                previousF[c] = F(previousIn[c] + newBias);
            bias = newBias;
        }
        tanhBias = static_cast<float>(std::tanh(bias));
        wet = std::min(d / 0.1f, 1.0f);
        for (int c = 0; c < 2; ++c)
        {
            pre[c].lowShelf(rate, 150, -8.0 * d);
            post[c].lowShelf(rate, 150, 4.0 * d);
            low[c].lowPass(rate, std::min(0.45 * rate, 20000.0 * std::pow(0.45, static_cast<double>(d))), 1.2);
        }
        // The RMS of a 0.12-peak sine after the shaper, over one period; the gain then brings it
        // back to the sine's own RMS, 0.12 / sqrt(2).
        double sum = 0;
        for (int k = 0; k < 64; ++k)
        {
            const double x = std::sin(2 * pi * (k + 0.5) / 64);
            const double r = std::tanh(0.12 * preGain * x + bias) - std::tanh(bias);
            sum += r * r;
        }
        normalisation = static_cast<float>(0.0848528137423857 / std::sqrt(sum / 64 + 1e-20));
    }

    void run(float* left, float* right, int n)
    {
        // Only a glide that has settled at 0 bypasses the stage; one still falling to 0 or just
        // leaving it is processed.
        if (glide.idle() && glide.current == 0)
        {
            if (active)
            {
                clear();
                active = false;
            }
            return;
        }
        if (!active)
        {
            clear();
            active = true;
        }
        const int channels = right != nullptr ? 2 : 1;
        for (int start = 0; start < n; start += 32)
        {
            const int k = std::min(32, n - start);
            // The whole chunk uses the glide's value at its end. Chunks restart with each call: 77
            // samples run as 32, 32 and 13.
            glide.advance(k);
            update(glide.current);
            for (int i = start; i < start + k; ++i)
            {
                float shaped[2] = {}, dry = 0, wetSum = 0;
                for (int c = 0; c < channels; ++c)
                {
                    const float x = (c == 0 ? left : right)[i];
                    const float s = pre[c].run(x);
                    const double w = static_cast<double>(s) * preGain;
                    const double f = F(w + bias);
                    // The mean of tanh between the previous and the current input. For nearly
                    // equal inputs the quotient would lose its precision or become 0 / 0, so tanh
                    // at their midpoint replaces it.
                    const double y = std::abs(w - previousIn[c]) > 1e-5 ? (f - previousF[c]) / (w - previousIn[c])
                                                                         : std::tanh((previousIn[c] + w) / 2 + bias);
                    previousIn[c] = w;
                    previousF[c] = f;
                    const float r = static_cast<float>(y - tanhBias) * normalisation;
                    const float u = low[c].run(post[c].run(r));
                    dc[c] += (u - dc[c]) * dcCoefficient;
                    shaped[c] = u - dc[c];
                    dry += x * x;
                    wetSum += shaped[c] * shaped[c];
                }
                dryPower += (dry - dryPower) * powerCoefficient;
                wetPower += (wetSum - wetPower) * powerCoefficient;
                // Near silence the gain holds its last value instead of following a ratio of
                // vanishing powers. The clamp limits the match to about 12 dB either way.
                if (dryPower > 1e-8f)
                {
                    const float q = std::clamp(std::sqrt(dryPower / (wetPower + 1e-12f)), 0.25f, 4.0f);
                    autoGain += (q - autoGain) * gainCoefficient;
                }
                // A second pass, because the gain needs the power of both channels before either
                // is overwritten.
                for (int c = 0; c < channels; ++c)
                {
                    float& x = (c == 0 ? left : right)[i];
                    x = x + (autoGain * shaped[c] - x) * wet;
                }
            }
        }
    }
};

} // namespace dvn::reference
