/*
 * Works in decibels: each sample yields one sidechain level, one gain reduction and one make-up,
 * and both channels get the same gain. prepare comes first, as it sets the coefficients and clears
 * the state; run calls derive only when the gliding amount has moved. The envelope, at or below
 * zero, feeds the release time, the slow make-up and the reading left in gainReductionDb.
 */
#pragma once

// The compressor, sample by sample: one amount sets the whole curve; a high-passed sidechain, a
// soft-knee static curve, an attack and a programme-dependent release, a make-up that follows a
// slow envelope only above a detector gate, a touch of even harmonics, then the mix.

#include "ReferenceBlocks.h"

namespace dvn::reference
{

struct Compressor
{
    double rate = 48000;
    Glide amount, mix;
    float envelope = 0, programme = 0, slow = 0, detector = 0;
    float attack = 0, attack10 = 0, attack2 = 0, knee = 12, releaseScale = 1;
    float programmeCoefficient = 0, slowCoefficient = 0, detectorCoefficient = 0;
    // last starts at -1, which no amount from 0 to 1 equals, so the first processed sample derives
    // the curve.
    float gainReductionDb = 0, last = -1;
    float threshold = 0, ratio = 1, even = 0, floorDb = 0, makeUpFactor = 1;
    Section sidechain;
    float dcCoefficient = 0, dc[2] = {};

    void prepare(double sampleRate)
    {
        rate = sampleRate;
        amount.start(rate, 0);
        mix.start(rate, 1);
        attack10 = attack = timeConstant(0.01, rate);
        attack2 = timeConstant(0.002, rate);
        programmeCoefficient = timeConstant(2, rate);
        slowCoefficient = timeConstant(0.6, rate);
        detectorCoefficient = timeConstant(0.05, rate);
        sidechain.highPass(rate, 100, 1.414);
        dcCoefficient = corner(8, rate);
        clear();
    }
    void clear()
    {
        sidechain.clear();
        dc[0] = dc[1] = 0;
        envelope = programme = slow = detector = 0;
        gainReductionDb = 0;
    }

    // The curve for an amount, derived in double and kept in float.
    void derive(float amountValue)
    {
        const double J = amountValue;
        const double N = 1 - (1 - J) * (1 - J);
        // M stays 0 up to an amount of 0.35, so below that only N shapes the curve. At amount 1
        // both are 1: threshold -34 dB, ratio 10.2, knee 4 dB, floor -22 dB.
        const double M = std::pow(std::clamp((J - 0.35) / 0.65, 0.0, 1.0), 0.85);
        attack = static_cast<float>(attack10 + (attack2 - attack10) * M);
        knee = static_cast<float>(12 - 8 * M);
        releaseScale = static_cast<float>(1 - 0.85 * M);
        threshold = static_cast<float>(-10 - 16 * N - 8 * M);
        ratio = static_cast<float>(1.6 + 2.6 * N + 6 * M);
        even = static_cast<float>(0.2 * M + 0.15 * N);
        floorDb = static_cast<float>(-14 - 8 * M);
        makeUpFactor = static_cast<float>(1 + 0.3 * M);
    }

    void run(float* left, float* right, int n)
    {
        if (amount.idle() && amount.current == 0)
        {
            if (envelope != 0)
            {
                sidechain.clear();
                dc[0] = dc[1] = 0;
                envelope = programme = slow = detector = 0;
            }
            gainReductionDb = 0;
            // The samples pass untouched here, but the mix still advances so that its glide keeps
            // time.
            mix.advance(n);
            return;
        }
        float deepest = 0;
        for (int i = 0; i < n; ++i)
        {
            const float J = amount.next();
            if (J != last)
            {
                last = J;
                derive(J);
            }
            const float sc = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
            const float a = std::abs(sidechain.run(sc));

            const float over = 20 * std::log10(a + 1e-9f) - threshold;
            const float k = 1 / ratio - 1, W = knee;
            float g = 0;
            // The quadratic meets both straight parts: at over = W/2 it gives k * W/2. With ratio
            // 10.2 and knee 4, a level 10 dB over asks for about -9 dB.
            if (over <= -W / 2)
                g = 0;
            else if (over < W / 2)
                g = k * (over + W / 2) * (over + W / 2) / (2 * W);
            else
                g = k * over;
            g = std::max(g, floorDb);

            if (envelope > g)
                envelope += (g - envelope) * attack;
            else
            {
                // programme climbs towards 1 while the reduction is 6 dB or more, which lengthens
                // the release from 0.08 s towards 1.48 s, before releaseScale.
                const float tau = (1.4f * programme * programme + 0.08f) * releaseScale;
                envelope += (1 - std::exp(-1 / (static_cast<float>(rate) * tau))) * (g - envelope);
            }
            programme += (std::min(envelope / -6, 1.0f) - programme) * programmeCoefficient;
            detector += (a - detector) * detectorCoefficient;
            // Below the gate slow holds its value, so the make-up does not drift away in pauses.
            if (20 * std::log10(detector + 1e-9f) > threshold - 20)
                slow += (envelope - slow) * slowCoefficient;
            // A steady -6 dB at amount 1 gives 7.8 dB of make-up.
            const float makeUp = std::min(-slow * makeUpFactor, 18.0f);
            const float G = std::pow(10.0f, (makeUp + envelope) / 20);
            const float m = mix.next();
            for (int c = 0; c < (right != nullptr ? 2 : 1); ++c)
            {
                float& x = (c == 0 ? left : right)[i];
                const float y = x * G;
                const float h = even * y * y;
                // Squaring adds a constant offset along with the second harmonic; dc tracks it per
                // channel so it can be subtracted.
                dc[c] += (h - dc[c]) * dcCoefficient;
                const float wet = y + h - dc[c];
                // A settled full mix takes wet directly, as x + (wet - x) can round differently.
                x = mix.idle() && m == 1 ? wet : x + m * (wet - x);
            }
            deepest = std::min(deepest, envelope);
        }
        gainReductionDb = deepest;
    }
};

} // namespace dvn::reference
