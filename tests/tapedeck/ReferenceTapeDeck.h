/*
 * Computes a delayed, modulated and saturated copy of a signal with scalar code that a faster
 * deck's output can be compared against. The caller fills settings, calls prepare, which sizes the
 * rings, seeds the generators and ends in reset, and then calls process for each block. In process
 * the smoothed settings and one shared oscillator give a delay time per sample, and each Channel
 * writes its input to a ring, reads it back at that delay and passes it through saturation and the
 * two cuts. Gain and pan come last and the result is added to the output. Both channels share the
 * smoothers, the oscillator phase and the drive curve, but keep their own ring, filters and wow
 * and flutter generators. The order of the random draws is part of the result.
 */
#pragma once

// The tape deck written out plainly, one sample at a time, from its definition: the smoothers,
// the oscillator with its three shapes and crossfade, wow and flutter with their seeded xorshift
// generators, the modulated delay read, the saturation stage (the oversampled curve, the low-pass
// on the added distortion and the head bump, faded in by its enable), the low and high cut, gain
// and pan.
//
// The deck's own sines, tanh, lanes and chunking are deliberately not used here; the reference
// takes the library's double-precision sine and cosine and single-precision tanh, so the two agree
// to within float rounding.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace bvx::reference
{

// What the owner writes before each block (the deck's settings record, field for field).
struct DeckSettings
{
    float delayMs = 0.0f, rateHz = 0.5f, depthMs = 0.0f, wow = 0.0f, flutter = 0.0f, drive = 0.0f;
    float lowCutHz = 20.0f, highCutHz = 20000.0f, levelDb = 0.0f, pan = 0.0f;
    bool invert = false, mute = false;
    float spread = 0.0f;
    int shape = 0; // 0 sine, 1 triangle, 2 random
};

// Marsaglia's xorshift32 (13 left, 17 right, 5 left); a zero start becomes 0x9E3779B9.
struct Xorshift
{
    // Never zero: the constructor replaces a zero start, and the three shifts map a nonzero state
    // to a nonzero one. From zero the generator would stay at zero.
    std::uint32_t state;

    explicit Xorshift (std::uint32_t start = 0) : state (start == 0 ? 0x9E3779B9u : start) {}

    // Advance once, then (state >> 8) x 2^-23 - 1.
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The shift leaves 24 bits, which a float holds exactly, so the result runs from -1 to
        // just below 1 (16777215 / 8388608 - 1 = 0.99999988) with no rounding.
        return static_cast<float> (state >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
};

// Exponential smoother; with the default coefficient of 0 a step lands on the target at once.
struct OnePole
{
    float value = 0.0f, coefficient = 0.0f;

    // After the given time 1/e of the distance to the target is left. For 0.020 s at 48000 Hz that
    // is 960 samples and a coefficient of about 0.99896.
    void setTime (double seconds, double sampleRate) { coefficient = static_cast<float> (std::exp (-1.0 / (seconds * sampleRate))); }
    float step (float target) { return value = target + coefficient * (value - target); }
};

// Second-order filter whose design methods replace only the coefficients. The histories z1 and z2
// carry on, so it can be redesigned while it runs; the owner clears them for a fresh start.
struct Filter
{
    // These defaults pass the input through unchanged.
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f, z1 = 0.0f, z2 = 0.0f;

    float run (float x)
    {
        const float y = b0 * x + z1;
        // Transposed direct form: z1 takes the z2 of the previous sample, so it must be updated
        // before z2 is overwritten.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    // Cookbook low-pass (highPass false) or high-pass at Q 0.707, in double, stored divided by a0.
    void design (bool highPass, double cornerHz, double floorHz, double sampleRate)
    {
        design (highPass, cornerHz, floorHz, sampleRate, 1.414);
    }

    // The same with alpha = sin (w) / twoQ.
    void design (bool highPass, double cornerHz, double floorHz, double sampleRate, double twoQ)
    {
        const double w = radians (cornerHz, floorHz, sampleRate);
        const double c = std::cos (w), alpha = std::sin (w) / twoQ, a0 = 1.0 + alpha;
        // The low-pass gets gain 1 at 0 Hz and the high-pass gain 1 at half the sample rate.
        const double edge = highPass ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
        b0 = b2 = static_cast<float> (edge / a0);
        b1 = static_cast<float> ((highPass ? -(1.0 + c) : 1.0 - c) / a0);
        a1 = static_cast<float> (-2.0 * c / a0);
        a2 = static_cast<float> ((1.0 - alpha) / a0);
    }

    // Cookbook peaking filter with alpha = sin (w) / twoQ and gainDb at the corner.
    void designPeak (double cornerHz, double sampleRate, double twoQ, double gainDb)
    {
        const double w = radians (cornerHz, 0.0, sampleRate);
        // Dividing by 40 gives the square root of the gain, since the response at the corner is a
        // squared: 2.5 dB gives a = 1.155 and a gain of 1.334. At 0 dB a is 1, the numerator
        // equals the denominator and the filter changes nothing.
        const double c = std::cos (w), alpha = std::sin (w) / twoQ, a = std::pow (10.0, gainDb / 40.0);
        const double a0 = 1.0 + alpha / a;
        b0 = static_cast<float> ((1.0 + alpha * a) / a0);
        b1 = a1 = static_cast<float> (-2.0 * c / a0);
        b2 = static_cast<float> ((1.0 - alpha * a) / a0);
        a2 = static_cast<float> ((1.0 - alpha / a) / a0);
    }

    // The corner raised to floorHz and limited to 0.49 x sampleRate, in radians per sample.
    static double radians (double cornerHz, double floorHz, double sampleRate)
    {
        // Staying under half the sample rate keeps sin (w), and with it alpha, positive, which the
        // designs need for a stable filter. At 48000 Hz the limit is 23520 Hz.
        const double hz = cornerHz < floorHz ? floorHz : std::min (0.49 * sampleRate, cornerHz);
        return 2.0 * std::numbers::pi * hz / sampleRate;
    }
};

// The 24 outer taps of the 47-tap half-band low-pass (centre tap 0.5), taps 0 to 11; tap 23 - k
// is tap k.
inline constexpr float halfbandHalf[12] = {
    -8.20876e-05f, 0.0003905097f, -0.0010708485f, 0.0023473979f, -0.0045132097f, 0.007952738f,
    -0.013204762f, 0.021137197f, -0.033461705f, 0.054532588f, -0.10039156f, 0.31636375f,
};

// k must lie in 0 to 23; 11 and 12 both give the largest tap. The 24 taps sum to 0.5, which sets
// the scale factors in SaturationStage::run.
inline float halfbandTap (int k)
{
    return halfbandHalf[k < 12 ? k : 23 - k];
}

// The drive's curve, shared by a deck's two channels: f (x) = (tanh (x g + b) - tanh (b)) x norm,
// through 0 with slope 1.
struct SaturationCurve
{
    // A lastDrive of -1 lies outside the clamped drive range, so the first updateSaturation always
    // computes the curve.
    float preGain = 1.0f, bias = 0.0f, tanhBias = 0.0f, norm = 1.0f, lastDrive = -1.0f;

    float shape (float x) const { return (std::tanh (x * preGain + bias) - tanhBias) * norm; }
};

// One channel's saturation stage, sample by sample, its histories circular over 32 entries.
struct SaturationStage
{
    // up holds the stage's input, even and odd the shaped samples of the two phases at twice the
    // rate. The filters look back at most 23 samples, so 32 entries suffice and allow wrapping by
    // mask.
    float up[32] = {}, even[32] = {}, odd[32] = {};
    int index = 0;
    Filter emphasis, bump;
    bool active = false;

    // Leaves the two filters' histories alone; run zeroes them itself when the stage starts up.
    void clear()
    {
        std::fill (std::begin (up), std::end (up), 0.0f);
        std::fill (std::begin (even), std::end (even), 0.0f);
        std::fill (std::begin (odd), std::end (odd), 0.0f);
        index = 0;
        active = false;
    }

    float run (const SaturationCurve& curve, float clean, float early, float mix)
    {
        // Once the drive goes to zero, the enable needs about 9.2 time constants, some 184 ms, to
        // fall from 1 to this threshold. Until then the stage keeps running, so the distortion
        // fades out rather than stopping.
        if (mix < 0.0001f)
        {
            active = false;
            return clean;
        }
        if (! active)
        {
            // The histories still hold sound from the last time the stage ran. Starting from zeros
            // keeps that out, and the enable is still small while they refill.
            clear();
            emphasis.z1 = emphasis.z2 = bump.z1 = bump.z2 = 0.0f;
            active = true;
        }
        // The mask also wraps negative values: index 0 with back 1 gives entry 31.
        const auto at = [this] (int back) { return (index - back) & 31; };

        index = (index + 1) & 31;
        up[index] = early;
        float e = 0.0f;
        for (int k = 0; k < 24; ++k)
            e += halfbandTap (k) * up[at (k)];
        // Upsampling puts a zero between input samples, which halves the level. Doubling makes the
        // taps sum to 1, so a constant input keeps its value.
        e *= 2.0f;
        // The other phase meets only the centre tap, 0.5 doubled to 1, so it is a plain delay of
        // 11 samples.
        const float o = up[at (11)];

        even[index] = curve.shape (e);
        odd[index] = curve.shape (o);

        float z = 0.0f;
        for (int k = 0; k < 24; ++k)
            z += halfbandTap (k) * even[at (k)];
        // The centre tap falls on the odd phase 12 samples back. Up and down filters each delay by
        // 23 samples at the doubled rate, together 23 at the normal rate, which is the lead early
        // has over clean.
        z += 0.5f * odd[at (12)];

        // z and clean line up in time, so their difference is just what the curve added. The
        // low-pass dulls that part and leaves the clean signal's treble untouched.
        const float u = clean + emphasis.run (z - clean);
        const float v = bump.run (u);
        return mix > 0.9999f ? v : clean + mix * (v - clean);
    }
};

// The owner writes settings before prepare and may change them between blocks. process picks up a
// new drive by itself but does not redesign the cuts, so call updateFilters after changing either
// cut frequency.
class ReferenceTapeDeck
{
public:
    DeckSettings settings;
    // Results of the last process call, taken from the left channel's delay.
    float currentDelayMs = 0.0f, tapeSpeed = 1.0f;

    void prepare (double rate, std::uint32_t deckSeed)
    {
        sampleRate = rate;
        seed = deckSeed;
        // The ring is rounded up to a power of two so that positions wrap with a mask. At 48000 Hz
        // the capacity is 7278 + 8 = 7286 samples and the length 8192.
        const auto capacity = static_cast<int> (std::ceil (sampleRate * static_cast<double> (151.62f) / 1000.0)) + 8;
        int length = 1;
        while (length < capacity)
            length *= 2;
        for (auto& ch : channels)
        {
            ch.ring.assign (static_cast<size_t> (length), 0.0f);
            ch.mask = length - 1;
            ch.writePos = 0;
        }

        // A change of shape crossfades over 80 ms, 3840 samples at 48000 Hz.
        shapeFadeStep = static_cast<float> (1.0 / (0.08 * sampleRate));
        lfoRandomL = Xorshift (deckSeed * 747796405u + 1u);
        lfoRandomR = Xorshift (deckSeed * 2891336453u + 7u);
        // reset draws once more from each generator, so a prepared deck starts on the second
        // values. Leaving these draws out would shift the whole random shape.
        currentL = lfoRandomL.next();
        currentR = lfoRandomR.next();

        delay.setTime (0.080, sampleRate);
        for (auto* s : { &depth, &wow, &flutter, &spread })
            s->setTime (0.050, sampleRate);
        for (auto* s : { &gain, &saturationEnable })
            s->setTime (0.020, sampleRate);
        for (auto* s : { &pan, &lowCutEnable, &highCutEnable })
            s->setTime (0.030, sampleRate);

        // Must come last: it uses the sample rate, the seed and the oscillator generators set
        // above.
        reset();
    }

    // Once, straight after prepare: the generators as a freshly prepared deck starts them.
    void reset()
    {
        for (std::uint32_t c = 0; c < 2; ++c)
        {
            auto& ch = channels[c];
            std::fill (ch.ring.begin(), ch.ring.end(), 0.0f);
            ch.lowCut.z1 = ch.lowCut.z2 = ch.highCut.z1 = ch.highCut.z2 = 0.0f;
            ch.saturation.clear();

            // A different seed per channel makes the right channel's wow and flutter wander apart
            // from the left's; for seed 1 the two are 1 and 7920.
            const std::uint32_t s = seed + 7919u * c;
            ch.wowRandom = Xorshift (s * 2654435761u + 17u);
            ch.wowStart = ch.wowTarget = 0.0f;
            // A count equal to the length marks the segment as finished, so the first nextWow
            // draws a target and glides to it from 0.
            ch.wowLength = ch.wowCount = 1;

            ch.flutterRandom = Xorshift (s * 40503u + 101u);
            const float u1 = ch.flutterRandom.next(), u2 = ch.flutterRandom.next();
            // Maps a draw from -1 up to 1 onto a phase from 0 up to 1, so the two sines start at
            // random points.
            ch.phase1 = (u1 + 1.0f) / 2.0f;
            ch.phase2 = (u2 + 1.0f) / 2.0f;
            ch.noise = ch.noise2 = 0.0f;
            ch.level = 1.0f;
            ch.coef14 = static_cast<float> (1.0 - std::exp (-2.0 * std::numbers::pi * 14.0 / sampleRate));
            ch.coef07 = static_cast<float> (1.0 - std::exp (-2.0 * std::numbers::pi * 0.7 / sampleRate));
        }

        halfCycle = 0;
        shape = previousShape = std::clamp (settings.shape, 0, 2);
        shapeFade = 1.0f;
        lfoPhase = 0.0f;
        previousL = previousR = 0.0f;
        currentL = lfoRandomL.next();
        currentR = lfoRandomR.next();

        // The smoothers start on their targets, so the first block does not glide in from zero.
        delay.value = settings.delayMs;
        depth.value = settings.depthMs;
        wow.value = settings.wow;
        flutter.value = settings.flutter;
        pan.value = settings.pan;
        spread.value = settings.spread;
        gain.value = gainTarget();
        // The neutral settings of 20 Hz and 20000 Hz fall outside these thresholds and leave both
        // cuts faded out. process uses the same limits for its goals.
        lowCutEnable.value = settings.lowCutHz > 20.5f ? 1.0f : 0.0f;
        highCutEnable.value = settings.highCutHz < 19950.0f ? 1.0f : 0.0f;
        saturationEnable.value = settings.drive > 0.0005f ? 1.0f : 0.0f;

        lastHighCutHz = lastLowCutHz = -1.0f;
        updateFilters();
        curve.lastDrive = -1.0f;
        updateSaturation();
        tapeSpeed = 1.0f;
    }

    // The curve and both channels' emphasis and head bump, when the drive moved by 0.0001.
    void updateSaturation()
    {
        const float d = std::clamp (settings.drive, 0.0f, 1.0f);
        // Compared with the drive last used, not the last one seen, so slow movement adds up:
        // three steps of 0.00004 make 0.00012 and trigger a new design.
        if (std::abs (d - curve.lastDrive) < 0.0001f)
            return;
        curve.lastDrive = d;
        const double dd = d;
        curve.preGain = static_cast<float> (15.0 * dd * dd + 1.0);
        curve.bias = static_cast<float> (0.45 * dd);
        const double tb = std::tanh (0.45 * dd);
        curve.tanhBias = static_cast<float> (tb);
        // The inverse of the curve's slope at 0. At full drive preGain is 16, bias 0.45 and tanh
        // (0.45) 0.4219, so norm is 1 / (0.822 x 16) = 0.076.
        curve.norm = static_cast<float> (1.0 / ((1.0 - tb * tb) * (15.0 * dd * dd + 1.0)));
        for (auto& ch : channels)
        {
            // More drive gives a darker distortion and a larger bump: at drive 0.5 the corner is
            // 6750 Hz and the bump 1.25 dB.
            ch.saturation.emphasis.design (false, 9000.0 * (1.0 - 0.5 * dd), 10.0, sampleRate, 1.2);
            ch.saturation.bump.designPeak (90.0, sampleRate, 1.6, 2.5 * dd);
        }
    }

    void updateFilters()
    {
        if (std::abs (settings.highCutHz - lastHighCutHz) > 0.01f)
        {
            lastHighCutHz = settings.highCutHz;
            for (auto& ch : channels)
                ch.highCut.design (false, settings.highCutHz, 10.0, sampleRate);
        }
        if (std::abs (settings.lowCutHz - lastLowCutHz) > 0.01f)
        {
            lastLowCutHz = settings.lowCutHz;
            for (auto& ch : channels)
                ch.lowCut.design (true, settings.lowCutHz, 5.0, sampleRate);
        }
    }

    // Adds n samples into outL (and outR). inR null with outR: mono in, stereo out by pan.
    void process (const float* inL, const float* inR, float* outL, float* outR, int n)
    {
        const auto samplesPerMs = static_cast<float> (sampleRate * 0.001);
        const float gainGoal = gainTarget();
        const float lowCutGoal = settings.lowCutHz > 20.5f ? 1.0f : 0.0f;
        const float highCutGoal = settings.highCutHz < 19950.0f ? 1.0f : 0.0f;
        const float saturationGoal = settings.drive > 0.0005f ? 1.0f : 0.0f;
        updateSaturation();
        float firstDelay = 0.0f, lastDelay = 0.0f;

        for (int i = 0; i < n; ++i)
        {
            // All the smoothers advance on every path, even pan in mono, so their state depends
            // only on the settings and the number of samples.
            const float d = delay.step (settings.delayMs);
            const float dp = depth.step (settings.depthMs);
            const float w = wow.step (settings.wow);
            const float f = flutter.step (settings.flutter);
            const float g = gain.step (gainGoal);
            const float p = pan.step (settings.pan);
            const float sp = spread.step (settings.spread);
            const float lowMix = lowCutEnable.step (lowCutGoal);
            const float highMix = highCutEnable.step (highCutGoal);
            const float saturationMix = saturationEnable.step (saturationGoal);

            const int s = std::clamp (settings.shape, 0, 2);
            if (s != shape)
            {
                previousShape = shape;
                shape = s;
                shapeFade = 0.0f;
            }

            // The clamp to 20 Hz keeps the step small, so one subtraction is enough to wrap. At
            // 0.5 Hz and 48000 Hz a turn takes 96000 samples.
            lfoPhase += static_cast<float> (std::clamp (settings.rateHz, 0.0f, 20.0f) / sampleRate);
            if (lfoPhase >= 1.0f)
                lfoPhase -= 1.0f;
            const int h = lfoPhase >= 0.5f ? 1 : 0;
            if (h != halfCycle)
            {
                // Each half turn the random shape gets a new target. The draws happen whichever
                // shape is selected, so the sequence does not depend on when random is chosen.
                halfCycle = h;
                previousL = currentL;
                previousR = currentR;
                currentL = lfoRandomL.next();
                currentR = lfoRandomR.next();
            }

            float lfoL, lfoR;
            shapeValue (shape, sp, lfoL, lfoR);
            if (shapeFade < 1.0f)
            {
                float oldL, oldR;
                shapeValue (previousShape, sp, oldL, oldR);
                lfoL = oldL + shapeFade * (lfoL - oldL);
                lfoR = oldR + shapeFade * (lfoR - oldR);
                // Advanced after use, so the first sample after a change is still entirely the old
                // shape.
                shapeFade = std::min (1.0f, shapeFade + shapeFadeStep);
            }

            auto& left = channels[0];
            const float wowL = left.nextWow (sampleRate);
            const float flutterL = left.nextFlutter (sampleRate);
            // Summed in milliseconds, then turned into samples. With delay 20, depth 2, oscillator
            // 1, wow 0.5, wowL 0.8 and no flutter: 20 + 2 + 0.6 = 22.6 ms, or 1084.8 samples at
            // 48000 Hz. Deep modulation of a short delay stops at 0.
            const float dL = std::max (0.0f, (d + dp * lfoL + 1.5f * w * wowL + 0.12f * f * flutterL) * samplesPerMs);
            if (i == 0)
                firstDelay = dL;
            lastDelay = dL;
            const float yL = left.run (curve, inL[i], dL, lowMix, highMix, saturationMix) * g;

            if (outR == nullptr)
            {
                outL[i] += yL;
            }
            else if (inR == nullptr)
            {
                constexpr double quarterPi = std::numbers::pi / 4.0;
                float gL, gR;
                // The ends are set exactly because the rounded cosine of a quarter turn is not
                // quite 0. Between them the pan has constant power, with 0.7071 on both sides at
                // the centre.
                if (p <= -0.99999f)
                    gL = 1.0f, gR = 0.0f;
                else if (p >= 0.99999f)
                    gL = 0.0f, gR = 1.0f;
                else
                    gL = static_cast<float> (std::cos ((p + 1.0f) * quarterPi)), gR = static_cast<float> (std::sin ((p + 1.0f) * quarterPi));
                outL[i] += gL * yL;
                outR[i] += gR * yL;
            }
            else
            {
                auto& right = channels[1];
                // The right channel's generators advance only on this path. They are drawn even at
                // spread 0, where the right side follows the left's wow and flutter exactly; at
                // spread 1 it uses only its own.
                const float wowOwn = right.nextWow (sampleRate);
                const float flutterOwn = right.nextFlutter (sampleRate);
                const float wowR = (1.0f - sp) * wowL + sp * wowOwn;
                const float flutterR = (1.0f - sp) * flutterL + sp * flutterOwn;
                const float dR = std::max (0.0f, (d + dp * lfoR + 1.5f * w * wowR + 0.12f * f * flutterR) * samplesPerMs);
                const float yR = right.run (curve, inR[i], dR, lowMix, highMix, saturationMix) * g;

                constexpr double quarterPi = std::numbers::pi / 4.0;
                float gL = 1.0f, gR = 1.0f;
                // The factor of root 2 gives both sides gain 1 at the centre, and there it is used
                // exactly. Towards one end that side rises to 1.414 while the other falls to 0.
                if (std::abs (p) > 0.000001f)
                {
                    gL = 1.41421354f * static_cast<float> (std::cos ((p + 1.0f) * quarterPi));
                    gR = 1.41421354f * static_cast<float> (std::sin ((p + 1.0f) * quarterPi));
                }
                outL[i] += yL * gL;
                outR[i] += yR * gR;
            }
        }

        // A growing delay means slower playback: 5.11 samples more across a block of 512 gives 1 -
        // 5.11 / 511 = 0.99. A slope needs two samples, so shorter blocks keep the previous speed.
        if (n >= 2)
            tapeSpeed = 1.0f - (lastDelay - firstDelay) / static_cast<float> (n - 1);
        currentDelayMs = n > 0 ? lastDelay / samplesPerMs : 0.0f;
    }

private:
    struct Channel
    {
        std::vector<float> ring;
        // writePos is the entry of the newest sample, and mask the ring length less one.
        int mask = 0, writePos = 0;
        Filter highCut, lowCut;
        SaturationStage saturation;

        Xorshift wowRandom;
        float wowStart = 0.0f, wowTarget = 0.0f;
        int wowLength = 1, wowCount = 1;

        Xorshift flutterRandom;
        float phase1 = 0.0f, phase2 = 0.0f, noise = 0.0f, noise2 = 0.0f, level = 1.0f, coef14 = 0.0f, coef07 = 0.0f;

        // Raised-cosine glides between random targets, each segment 0.15 s to just under 0.6 s.
        float nextWow (double sampleRate)
        {
            if (wowCount >= wowLength)
            {
                wowStart = wowTarget;
                // The target is drawn before the length; swapping the two draws would change every
                // later segment.
                wowTarget = wowRandom.next();
                const float u = wowRandom.next();
                // A draw of 0 gives 0.375 s, 18000 samples at 48000 Hz.
                wowLength = std::max (1, static_cast<int> ((0.15f + 0.225f * (u + 1.0f)) * sampleRate));
                wowCount = 0;
            }
            // The weight starts at 0, and the next segment begins at this one's target, so the
            // glide has no jump where segments meet.
            const double w = 0.5 - 0.5 * std::cos (std::numbers::pi * wowCount / wowLength);
            ++wowCount;
            return wowStart + static_cast<float> (w) * (wowTarget - wowStart);
        }

        // Two sines (7.3 and 11.9 Hz) and noise through two 14 Hz one-poles, times a level
        // wandering through a 0.7 Hz one-pole.
        float nextFlutter (double sampleRate)
        {
            phase1 += static_cast<float> (7.3 / sampleRate);
            if (phase1 >= 1.0f)
                phase1 -= 1.0f;
            phase2 += static_cast<float> (11.9 / sampleRate);
            if (phase2 >= 1.0f)
                phase2 -= 1.0f;
            // Both draws are made for each sample, r1 for the noise and r2 for the level, in this
            // order.
            const float r1 = flutterRandom.next(), r2 = flutterRandom.next();
            noise += coef14 * (3.0f * r1 - noise);
            noise2 += coef14 * (noise - noise2);
            // The level is pulled towards values between 0.5 and 1, so the flutter swells and
            // recedes without dying away.
            level += coef07 * ((0.75f + 0.25f * r2) - level);
            const double twoPi = 2.0 * std::numbers::pi;
            const double wave = 0.5 * std::sin (twoPi * phase1) + 0.3 * std::sin (twoPi * phase2) + noise2;
            // The sines alone reach at most 0.8, but the noise can carry the sum past 1.
            return std::clamp (level * static_cast<float> (wave), -1.0f, 1.0f);
        }

        // Cubic interpolation at a position counted back from the newest sample, which must not be
        // negative. Position 10.25 gives i = 10 and t = 0.25: a point between the samples 10 and
        // 11 back, shaped also by those 9 and 12 back.
        float read (double position) const
        {
            const int i = static_cast<int> (position);
            const auto t = static_cast<float> (position - i);
            const auto at = [this] (int k) { return ring[static_cast<size_t> (k & mask)]; };
            const float y0 = at (writePos - i), y1 = at (writePos - i - 1), y2 = at (writePos - i - 2);
            // At i = 0 there is no newer sample; the next entry holds the oldest one in the ring,
            // so y0 stands in for it.
            const float ym1 = i > 0 ? at (writePos - i + 1) : y0;
            if (t <= 0.0f)
                return y0;
            const float c1 = 0.5f * (y1 - ym1);
            const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
            const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
            return y0 + t * (c1 + t * (c2 + t * c3));
        }

        float run (const SaturationCurve& curve, float input, float delaySamples, float lowMix, float highMix,
                   float saturationMix)
        {
            // Advancing before the write puts the current input at position 0, so a read there
            // returns it without delay.
            writePos = (writePos + 1) & mask;
            ring[static_cast<size_t> (writePos)] = input;
            // The interpolation reaches two samples beyond the whole position, so this limit keeps
            // it from wrapping round to the newest samples.
            const auto lastPosition = static_cast<float> (mask - 4);
            // The extra 23 samples match the saturation filters' delay. They are there with the
            // drive off too, so switching it on does not move the sound in time.
            const float clean = read (std::clamp (delaySamples + 23.0f, 0.0f, lastPosition));
            // The threshold is the one at which the saturation stage returns before using early,
            // so the read can be skipped.
            const float early = saturationMix < 0.0001f ? 0.0f : read (std::clamp (delaySamples, 0.0f, lastPosition));
            float x = saturation.run (curve, clean, early, saturationMix);
            // Both cuts run even when faded out, so their histories already follow the signal when
            // a cut is faded in.
            const float lowCut = this->lowCut.run (x);
            x = x + lowMix * (lowCut - x);
            const float highCut = this->highCut.run (x);
            return x + highMix * (highCut - x);
        }
    };

    float gainTarget() const
    {
        if (settings.mute)
            return 0.0f;
        float g;
        // The lowest levels become true silence. Elsewhere -6 dB gives about 0.501; inverting
        // flips the sign, and the gain smoother then glides through 0.
        if (settings.levelDb <= -59.9f)
            g = 0.0f;
        else if (std::abs (settings.levelDb) < 0.0001f)
            g = 1.0f;
        else
            g = std::pow (10.0f, 0.05f * settings.levelDb);
        return settings.invert ? -g : g;
    }

    // The oscillator's value of one shape at the current phase, left and right.
    void shapeValue (int s, float sp, float& left, float& right) const
    {
        // May pass 1 without being wrapped, as the sine repeats and the triangle removes whole
        // turns. Full spread puts the right side half a turn ahead.
        const float pR = lfoPhase + 0.5f * sp;
        const double twoPi = 2.0 * std::numbers::pi;
        if (s == 0)
        {
            left = static_cast<float> (std::sin (twoPi * lfoPhase));
            right = static_cast<float> (std::sin (twoPi * pR));
        }
        else if (s == 1)
        {
            const auto triangle = [] (float x) {
                // The quarter-turn offset makes the triangle start at 0 and rise like the sine:
                // phase 0 gives 0, 0.25 gives 1 and 0.75 gives -1.
                const float y = x + 0.25f;
                return 1.0f - 4.0f * std::abs (y - std::floor (y) - 0.5f);
            };
            left = triangle (lfoPhase);
            right = triangle (pR);
        }
        else
        {
            // The bracket runs from 0 to 1 in each half turn: phase 0.75 with halfCycle 1 gives
            // 0.5 and a weight of 0.5. This needs halfCycle already updated for the current phase,
            // as process does.
            const auto w = static_cast<float> (0.5 - 0.5 * std::cos (std::numbers::pi * (2.0 * lfoPhase - halfCycle)));
            left = previousL + w * (currentL - previousL);
            const float r = previousR + w * (currentR - previousR);
            // Here spread blends towards a second random sequence instead of shifting the phase.
            right = left + sp * (r - left);
        }
    }

    double sampleRate = 48000.0;
    std::uint32_t seed = 1;
    // The first channel runs on every path, the second only for stereo input.
    Channel channels[2];
    OnePole delay, depth, wow, flutter, gain, pan, spread, lowCutEnable, highCutEnable, saturationEnable;
    SaturationCurve curve;

    Xorshift lfoRandomL, lfoRandomR;
    float lfoPhase = 0.0f, previousL = 0.0f, currentL = 0.0f, previousR = 0.0f, currentR = 0.0f;
    float shapeFade = 1.0f, shapeFadeStep = 0.001f;
    int halfCycle = 0, shape = 0, previousShape = 0;
    float lastHighCutHz = -1.0f, lastLowCutHz = -1.0f;
};

} // namespace bvx::reference

namespace bvx::reference
{

// A tape doubler's deck settings from its parameters' raw values in real units: delay, rate, depth,
// cuts and level as they are, wow, flutter, drive and pan from percent, the switches above 0.5,
// the shape rounded. raw (id) gives the value of the parameter with that id.
template <class Raw>
DeckSettings deckFromParameters (const Raw& raw, char letter)
{
    // Letter a and name delay give the id a_delay.
    const auto id = [letter] (const char* name) { return std::string (1, letter) + "_" + name; };
    // spread is not read from the parameters and keeps its default of 0 unless the caller sets it.
    DeckSettings s;
    s.delayMs = raw (id ("delay"));
    s.rateHz = raw (id ("rate"));
    s.depthMs = raw (id ("depth"));
    s.wow = raw (id ("wow")) * 0.01f;
    s.flutter = raw (id ("flutter")) * 0.01f;
    s.drive = raw (id ("drive")) * 0.01f;
    s.lowCutHz = raw (id ("lowcut"));
    s.highCutHz = raw (id ("highcut"));
    s.levelDb = raw (id ("level"));
    s.pan = raw (id ("pan")) * 0.01f;
    s.invert = raw (id ("invert")) > 0.5f;
    s.mute = raw (id ("mute")) > 0.5f;
    // A value outside 0 to 2 is kept here; the deck clamps it when it uses the shape.
    s.shape = static_cast<int> (std::lround (raw (id ("shape"))));
    return s;
}

} // namespace bvx::reference
