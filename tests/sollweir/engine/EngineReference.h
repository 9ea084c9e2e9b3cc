/*
 * Renders the tide-modulated delay in place on one or two sample buffers and records what a
 * display would show. Settings and seed go in first; prepare() derives the rate-dependent
 * coefficients, starts the tide and ends in reset(). process() then works out the values that hold
 * for a whole block, aims the ramps and runs sample() once per sample. Inside sample() the tide
 * comes first because it sets the clock, then the detector and gate, then the channels. Tide,
 * detector and hiss are shared by both channels, while cells and filter states belong to one
 * channel. The order of random draws and float operations decides the exact output.
 */
#pragma once

// The tide modulator written out plainly, one sample at a time in single precision: the random
// tide, the 1024-stage bucket brigade with its box-averaged output, the input and output filters,
// the detector, the low-pass gate and the hiss. No caching, no shortcuts; the engine must give the
// same samples and the same display frames.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace slw::reference
{

// Member order matters: callers fill this by position, as rate, damp, depth, lpg, mix, volume.
struct Settings
{
    float rate = 0.22f, damp = 0.18f, depth = 1.0f, lpg = 0.5f, mix = 1.0f, volume = 0.5f;
};

struct Frame
{
    float target, tide, gate;
};

// Xorshift generator. A state of 0 stays 0 for good, so it needs a nonzero start value.
struct Random
{
    std::uint32_t x = 0;
    void step()
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
    }
    // Keeps the top 24 bits, which a float holds exactly, so the result lies in [0, 1) and never
    // rounds up to 1.
    float unitOfState() const { return static_cast<float>(x >> 8) * 0x1.0p-24f; }
    float unit()
    {
        step();
        return unitOfState();
    }
    float bipolar()
    {
        step();
        return static_cast<float>(x >> 8) * 0x1.0p-23f - 1.0f;
    }
};

struct LowPass
{
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    // Changes only the coefficients and leaves z1 and z2 alone, so a running filter can be retuned
    // without losing its state. The divisor is twice the Q: 1.414 gives about 0.707, 1.2 gives
    // 0.6.
    void design(float fc, float sr, float divisor)
    {
        const float w = 6.28318530717958647692f * fc / sr;
        const float cosw = std::cos(w), alpha = std::sin(w) / divisor, a0 = 1.0f + alpha;
        b0 = b2 = (1.0f - cosw) / 2.0f / a0;
        b1 = (1.0f - cosw) / a0;
        a1 = -2.0f * cosw / a0;
        a2 = (1.0f - alpha) / a0;
    }
    float run(float v)
    {
        const float y = b0 * v + z1;
        z1 = b1 * v - a1 * y + z2;
        z2 = b2 * v - a2 * y;
        return y;
    }
};

struct Ramp
{
    float current = 0, target = 0, step = 0;
    int countdown = 0, length = 0;
    void jump(float v)
    {
        current = target = v;
        countdown = 0;
    }
    void aim(float v)
    {
        // Aiming at the value already targeted must do nothing. process() aims on every block, and
        // restarting the countdown each time would stretch the ramp for as long as blocks keep
        // coming.
        const bool same = std::isfinite(v) && std::isfinite(target)
                              ? (std::abs(v - target) <= 1.1754944e-38f
                                 || std::abs(v - target) <= 1.1920929e-7f * std::max(std::abs(v), std::abs(target)))
                              : v == target;
        if (same)
            return;
        // A length of 0 would divide by zero below, so the ramp jumps instead.
        if (length == 0)
        {
            jump(v);
            return;
        }
        target = v;
        countdown = length;
        step = (target - current) / static_cast<float>(length);
    }
    float next()
    {
        if (countdown <= 0)
            return target;
        --countdown;
        // The last step lands on the target itself, so rounding errors from the repeated additions
        // do not remain.
        current = countdown == 0 ? target : current + step;
        return current;
    }
};

class Engine
{
public:
    Settings settings;
    std::uint32_t seed = 1;
    std::vector<Frame> frames; // every frame pushed (the reader of this model never falls behind)

    void prepare(double sampleRate)
    {
        S = static_cast<float>(sampleRate);
        // The seed must be nonzero here, since the generator cannot leave 0.
        tide.x = seed;
        tide.step();
        holdLength = target = hold = 0.0f;
        bounced = false;
        period = S / 0.50237727f;
        minimumHold = 0.024f * S;
        // The first event waits 0.1 to 1 of this fixed starting period; settings.rate only comes
        // in when process() replaces the period and caps the wait.
        countdown = (0.1f + 0.9f * tide.unitOfState()) * period;
        for (auto& c : channels)
        {
            c.input.design(std::min(0.45f * S, 6500.0f), S, 1.414f);
            c.output.design(std::min(0.45f * S, 9000.0f), S, 1.2f);
        }
        depthRamp.length = static_cast<int>(std::floor(0.05 * sampleRate));
        mixRamp.length = static_cast<int>(std::floor(0.02 * sampleRate));
        gainRamp.length = static_cast<int>(std::floor(0.02 * sampleRate));
        lpgRamp.length = static_cast<int>(std::floor(0.03 * sampleRate));
        auto coefficient = [this](float seconds) { return 1.0f - std::exp(-1.0f / (seconds * S)); };
        peakAttack = coefficient(0.01f);
        peakRelease = coefficient(0.25f);
        envelopeAttack = coefficient(0.002f);
        envelopeRelease = coefficient(0.12f);
        gateSmoothing = coefficient(0.004f);
        slowSmoothing = coefficient(3.0f);
        frameInterval = std::max(1, static_cast<int>(std::lround(sampleRate / 100.0)));
        reset();
    }

    // Clears the audio path and puts the ramps straight on the current settings. The tide's
    // generator, target, hold and countdown go on from where they were, and so does the noise
    // generator; prepare() restarts the tide but not the noise.
    void reset()
    {
        for (auto& c : channels)
        {
            c.cells.fill(0.0f);
            c.index = 0;
            c.progress = c.held = c.previous = 0.0f;
            c.input.z1 = c.input.z2 = c.output.z1 = c.output.z2 = 0.0f;
            c.gate1 = c.gate2 = 0.0f;
        }
        depthRamp.jump(depthWeight());
        mixRamp.jump(settings.mix);
        gainRamp.jump(gain());
        lpgRamp.jump(settings.lpg);
        stage1 = stage2 = envelope = openness = slow = peak = filteredNoise = 0.0f;
        clock = 1024.0f / 0.010000001f;
        // Zero makes the next sample both redesign the output filters and push a frame.
        coefficientCountdown = frameCountdown = 0;
    }

    void process(float* left, float* right, int n)
    {
        // Runs from 0.05 s at damp 0 to 1 s at damp 1.
        const float tau = 0.05f * std::pow(20.0f, std::clamp(settings.damp, 0.0f, 1.0f));
        const float rateHz = 0.2f * std::pow(100.0f, std::clamp(settings.rate, 0.0f, 1.0f));
        period = S / rateHz;
        // After 1.2 time constants the two smoothing stages have covered about a third of a step
        // (1 - 2.2 * e^-1.2 = 0.34), so slow damping still lets an event move the tide.
        minimumHold = 1.2f * tau * S;
        // A new wait is at most 1.75 periods, so a wait drawn at a slower rate is cut to that. At
        // 48 kHz, going to rate 1 (20 Hz, period 2400) leaves 4200 samples at most.
        countdown = std::min(countdown, 1.75f * period);
        const float a = 1.0f - std::exp(-1.0f / (tau * S));
        depthRamp.aim(depthWeight());
        mixRamp.aim(settings.mix);
        gainRamp.aim(gain());
        lpgRamp.aim(settings.lpg);
        const float lnMax = std::log(std::min(0.45f * S, 15000.0f));
        for (int i = 0; i < n; ++i)
        {
            float* samples[2] = { left + i, right == nullptr ? nullptr : right + i };
            sample(samples, right == nullptr ? 1 : 2, a, lnMax);
        }
    }

private:
    struct Channel
    {
        std::array<float, 1024> cells {};
        int index = 0;
        float progress = 0, held = 0, previous = 0;
        LowPass input, output;
        float gate1 = 0, gate2 = 0;
    };

    // The power 1.5 makes low settings finer: 0.25 gives 0.125.
    float depthWeight() const { return std::pow(std::clamp(settings.depth, 0.0f, 1.0f), 1.5f); }
    float gain() const
    {
        const float v = std::clamp(settings.volume, 0.0f, 1.0f);
        // Volume 0.5 gives unity gain, and 1 gives 4.
        return 4.0f * v * v;
    }

    // Rational curve close to tanh. At three times the headroom, q = 3 gives 3 * 36 / 108 = 1, so
    // the output meets the headroom with zero slope and the clamp leaves no corner.
    static float soften(float x, float headroom)
    {
        const float q = std::clamp(x / headroom, -3.0f, 3.0f);
        return headroom * q * (27.0f + q * q) / (27.0f + 9.0f * q * q);
    }

    void sample(float* const* x, int count, float a, float lnMax)
    {
        const float d = depthRamp.next();

        // An event has two parts: the drawn target, then a bounce to the other side at 15 to 45
        // percent of its size for half to all of the hold, then rest. A target of -0.675 with u =
        // 0.5 bounces to about +0.2.
        if (hold > 0.0f)
        {
            hold -= 1.0f;
            if (hold <= 0.0f)
            {
                if (bounced)
                {
                    bounced = false;
                    target = 0.0f;
                }
                else
                {
                    bounced = true;
                    const float u = tide.unit();
                    target = -target * (0.15f + 0.3f * u);
                    const float u2 = tide.unit();
                    hold = holdLength * (0.5f + 0.5f * u2);
                }
            }
        }
        countdown -= 1.0f;
        // The countdown keeps falling during a hold, but a new event waits until hold and bounce
        // are over.
        if (countdown <= 0.0f && hold <= 0.0f)
        {
            // Four draws in a fixed order: sign, size, hold, wait. Reordering them changes the
            // whole tide for a given seed.
            const float u1 = tide.unit(), u2 = tide.unit(), u3 = tide.unit(), u4 = tide.unit();
            target = 0.35f + 0.65f * u2;
            if (u1 < 0.5f)
                target = -target;
            // The cap of 0.45 periods wins over the damping floor, so hold plus bounce stay under
            // 0.9 of a period.
            holdLength = std::min(0.45f * period, std::max(minimumHold, S * (0.06f + 0.1f * u3)));
            hold = holdLength;
            bounced = false;
            countdown = period * (0.25f + 1.5f * u4);
        }

        // Depth scales the target before the smoothing, so at depth 0 a tide at rest stays at
        // exactly 0.
        stage1 += (target * d - stage1) * a;
        stage2 += (stage1 - stage2) * a;
        const float tideNow = stage2;

        const float m = std::clamp(tideNow, -1.0f, 1.0f);
        // The two branches meet at 1 for m = 0. Upwards the delay grows tenfold, from 10 to 100
        // ms; downwards it only halves, to 5 ms.
        const float factor = m >= 0.0f ? std::pow(10.0f, m) : std::pow(2.0f, m);
        clock = 1024.0f / (factor * 0.010000001f);

        // True on the first sample after reset() and then on every 16th.
        if (coefficientCountdown-- <= 1)
        {
            coefficientCountdown = 16;
            for (int c = 0; c < count; ++c)
                channels[(size_t) c].output.design(std::min({ 0.45f * clock, 9000.0f, 0.45f * S }), S, 1.2f);
        }

        const float lpg = lpgRamp.next(), mix = mixRamp.next(), g = gainRamp.next();

        // The louder channel drives one shared detector, so both sides open alike.
        float p = std::abs(2.0f * *x[0]);
        if (count == 2)
            p = std::max(p, std::abs(2.0f * *x[1]));
        envelope += (p - envelope) * (p > envelope ? envelopeAttack : envelopeRelease);
        const float db = 20.0f * std::log10(std::max(1.0e-6f, envelope * 0.5f));
        const float l = std::clamp((db + 36.0f) / 24.0f, 0.0f, 1.0f);
        const float c = std::clamp(lpg, 0.0f, 1.0f);
        // The setting is the gate's resting point and the level opens it further: -36 dB adds
        // nothing, -12 dB adds the full amount. Setting 0.5 goes from 0.5 to about 0.81; setting 0
        // stays shut and 1 stays open at any level.
        const float goal = std::clamp(c + l * (1.0f - c) * 1.05f * std::pow(c, 0.75f), 0.0f, 1.0f);
        openness += (goal - openness) * gateSmoothing;
        slow += (envelope - slow) * slowSmoothing;
        peak += (p - peak) * (p > peak ? peakAttack : peakRelease);

        const float floorLn = 5.768321f + 0.336f * std::min(3.0f * slow, 1.0f);
        // Interpolates in the logarithm of the frequency, so equal steps of openness are equal
        // musical intervals.
        const float cutoff = std::exp(floorLn + openness * std::max(0.0f, lnMax - floorLn));

        // Drawn once per sample outside the channel loop, so mono and stereo use the same noise
        // sequence.
        const float w = noise.bipolar();
        filteredNoise += (w - filteredNoise) * (1.0f - std::exp(-6.2832f * std::min(0.7f * cutoff, 0.4f * S) / S));
        const float o = std::clamp(openness, 0.0f, 1.0f);
        const float hiss = filteredNoise * peak * (0.2f + 0.6f * o * std::sqrt(o)) * 0.9f * 0.012f * 1.05f;
        const float wetGain = (openness * 0.65f + 0.35f) * 0.5f;

        for (int ch = 0; ch < count; ++ch)
        {
            auto& line = channels[(size_t) ch];
            const float in = *x[ch];
            const float filtered = line.input.run(2.0f * in + hiss);
            const float driven = soften(filtered, 1.2f);

            const float ticks = clock / S;
            float remaining = ticks, sum = 0.0f, acc = 0.0f;
            // One pass per clock tick inside this sample. At rest and 48 kHz a sample spans 2.13
            // ticks; starting at progress 0.5, ticks fall at 0.23 and 0.70 of the sample, and
            // progress ends at 0.63.
            while (line.progress + remaining >= 1.0f)
            {
                const float step = 1.0f - line.progress;
                remaining -= step;
                const float dt = step / ticks;
                sum += dt;
                // The old held value is weighted by the time it was out before the tick replaces
                // it.
                acc += dt * line.held;
                line.progress = 0.0f;
                // The cell is read before it is overwritten, so a value comes out exactly 1024
                // ticks after it went in.
                line.held = line.cells[(size_t) line.index];
                line.cells[(size_t) line.index] = line.previous + (driven - line.previous) * std::min(sum, 1.0f);
                line.index = (line.index + 1) % 1024;
            }
            line.progress = line.progress + remaining;
            const float box = acc + std::max(0.0f, 1.0f - sum) * line.held;
            line.previous = driven;
            const float yB = line.output.run(box);

            // The cap at 0.45 of the sample rate keeps the tangent away from its pole at half the
            // rate.
            const float k = std::tan(3.14159265358979323846f * std::min(cutoff, 0.45f * S) / S);
            const float G = k / (1.0f + k);
            const float s = soften(yB, 1.5f);
            const float h1 = G * (s - line.gate1);
            const float y1 = line.gate1 + h1;
            line.gate1 = y1 + h1;
            const float h2 = G * (y1 - line.gate2);
            const float y2 = line.gate2 + h2;
            line.gate2 = y2 + h2;

            *x[ch] = g * (in + mix * (wetGain * y2 - in));
        }

        if (frameCountdown-- <= 1)
        {
            frameCountdown = frameInterval;
            frames.push_back({ target * d, tideNow, openness });
        }
    }

    float S = 48000.0f;
    Random tide;
    float period = 0, countdown = 0, hold = 0, minimumHold = 0, holdLength = 0, target = 0;
    bool bounced = false;
    std::array<Channel, 2> channels;
    Ramp depthRamp, mixRamp, gainRamp, lpgRamp;
    float stage1 = 0, stage2 = 0, envelope = 0, openness = 0, clock = 0, slow = 0, peak = 0, filteredNoise = 0;
    float envelopeAttack = 0, envelopeRelease = 0, gateSmoothing = 0, slowSmoothing = 0, peakAttack = 0, peakRelease = 0;
    Random noise { 0x6a09e667u };
    int coefficientCountdown = 0, frameCountdown = 0, frameInterval = 480;
};

} // namespace slw::reference
