/*
 * Moves the pitch, level or timbre of a stereo block with slow oscillators, writing the result
 * over the input. For each sample the oscillators step first, then both sides are computed from
 * them, and in the delay units the shared write index moves on last, once both lines have been
 * written. Phases, lines and filter states live in the units and carry over between blocks, so
 * prepare has to run first to clear them and size the lines. Only the tremolo looks at the second
 * set of values and at the host context, to lock its cycle to the beat.
 */
#pragma once

#include "PlainUnitParts.h"

// The ring modulator, the chorus, the tremolo and the tape, one sample at a time in the order of their definitions.
namespace lvplain
{
// A swept delay per side (the right a quarter cycle ahead) with saturated feedback, mixed with the dry.
struct Mod : Unit
{
    double rate = 48000.0, phase = 0.0;
    Ring lines[2];
    int w = 0;
    void prepare(double r) override
    {
        rate = r;
        // Each line holds 60 ms, so the base delay p[0] and the sweep p[1] together have to stay
        // below that.
        for (Ring& line : lines)
            line.size(static_cast<int>(std::floor(r * 0.06)) + 4);
        phase = 0.0;
        w = 0;
    }
    void process(float* left, float* right, int n, const Values& p, const Values&, int, const mqe::FxContext&) override
    {
        const float perMs = static_cast<float>(0.001 * rate), fb = p[3];
        float* channels[2] = { left, right };
        for (int i = 0; i < n; ++i)
        {
            phase = advance(phase, p[2] / rate);
            for (int c = 0; c < 2; ++c)
            {
                // The sine is moved to 0..1, so the sweep only adds to the base delay: at 48 kHz,
                // 5 ms plus half of a 4 ms sweep is 337 samples. The extra sample is needed since
                // slot w is written only after the read.
                const float d = ((sine(phase, c == 0 ? 0.0 : 0.25) * 0.5f + 0.5f) * p[1] + p[0]) * perMs + 1.0f;
                const float x = channels[c][i];
                const float y = lines[c].read(w, d);
                // The saturation sits inside the loop and bounds the feedback; the output uses the
                // read value before it.
                lines[c].at(w) = std::tanh(y * fb + x);
                channels[c][i] = (y + x) * 0.7f;
            }
            w = (w + 1) % lines[0].length();
        }
    }
};

struct Tremolo : Unit
{
    double rate = 48000.0, phase = 0.0;
    void prepare(double r) override
    {
        rate = r;
        phase = 0.0;
    }
    void process(float* left, float* right, int n, const Values& p, const Values& u, int variant,
                 const mqe::FxContext& context) override
    {
        double step = p[0] / rate;
        if (variant == 1)
        {
            // Cycle lengths in beats, from a whole beat down to a sixth.
            const double divisions[5] = { 1.0, 1.0 / 2.0, 1.0 / 3.0, 1.0 / 4.0, 1.0 / 6.0 };
            // A setting of 0.5 gives index 2, a third of a beat; exactly 1.0 would give 5, which
            // the clamp turns into 4.
            const double q = divisions[std::clamp(static_cast<int>(u[0] * 5.0f), 0, 4)];
            step = 1.0 / (beatSamples(context) * q);
            // While the host plays, each block takes its phase from the song position: beat 2.75
            // with half-beat cycles gives 5.5, so phase 0.5. When stopped, the phase runs on from
            // where it was.
            if (context.playing)
                phase = context.ppq / q - std::floor(context.ppq / q);
        }
        // Hardness runs from 1, close to a sine, to 9, close to a square; norm scales the peaks
        // back to 1 so that the depth stays the same.
        const float hardness = p[2] * 8.0f + 1.0f, norm = std::tanh(hardness), depth = p[1], spread = p[3];
        for (int i = 0; i < n; ++i)
        {
            phase = advance(phase, step);
            const float l = std::tanh(sine(phase) * hardness);
            // Full spread is half a cycle, which makes one side loud while the other is quiet.
            const float r = std::tanh(sine(phase, spread * 0.5) * hardness);
            // The gain moves between 1 - depth and 1, so the tremolo never amplifies.
            left[i] *= 1.0f - depth * (0.5f - 0.5f * l / norm);
            right[i] *= 1.0f - depth * (0.5f - 0.5f * r / norm);
        }
    }
};

// A drifting carrier, the right side's offset by a part of a cycle; squared up by tanh for variant 1.
struct Ringmod : Unit
{
    double rate = 48000.0, carrier = 0.0, drift = 0.0;
    void prepare(double r) override
    {
        rate = r;
        carrier = drift = 0.0;
    }
    void process(float* left, float* right, int n, const Values& p, const Values&, int variant,
                 const mqe::FxContext&) override
    {
        for (int i = 0; i < n; ++i)
        {
            drift = advance(drift, 0.21 / rate);
            carrier = advance(carrier, (p[2] * 0.3 * sine(drift) + 1.0) * p[0] / rate);
            float c[2] = { sine(carrier), sine(carrier, p[3]) };
            if (variant == 1)
                for (float& v : c)
                    v = std::tanh(5.0f * v);
            // Fades from the dry sample to its product with the carrier as p[1] goes from 0 to 1.
            left[i] += (c[0] * left[i] - left[i]) * p[1];
            right[i] += (c[1] * right[i] - right[i]) * p[1];
        }
    }
};

// A 6 ms delay wobbled by a slow wow and a fast flutter, driven into tanh and darkened.
struct Tape : Unit
{
    double rate = 48000.0, wow = 0.0, flutter = 0.0;
    Ring lines[2];
    int w = 0;
    float tone[2] {};
    void prepare(double r) override
    {
        rate = r;
        // Each line holds 30 ms, which must cover the fixed 6 ms plus the full wow and flutter
        // depths.
        for (Ring& line : lines)
            line.size(static_cast<int>(std::floor(r * 0.03)) + 4);
        wow = flutter = 0.0;
        w = 0;
        tone[0] = tone[1] = 0.0f;
    }
    void process(float* left, float* right, int n, const Values& p, const Values&, int, const mqe::FxContext&) override
    {
        const float perMs = static_cast<float>(0.001 * rate);
        const float gain = p[2] > -100.0f ? std::pow(10.0f, p[2] / 20.0f) : 0.0f, norm = std::tanh(gain);
        const float step = onePoleStep(p[3], rate);
        float* channels[2] = { left, right };
        for (int i = 0; i < n; ++i)
        {
            wow = advance(wow, 0.7 / rate);
            flutter = advance(flutter, 7.3 / rate);
            const float u = sine(wow), v = sine(flutter);
            const float mod = p[1] * perMs * (v * 0.5f + 0.5f) + p[0] * perMs * (u * 0.5f + 0.5f);
            // The right side gets 92 % of the wobble, so the two sides move slightly against each
            // other.
            const float delays[2] = { mod + 6.0f * perMs, mod * 0.92f + 6.0f * perMs };
            for (int c = 0; c < 2; ++c)
            {
                lines[c].at(w) = channels[c][i];
                tone[c] += (std::tanh(lines[c].read(w, delays[c]) * gain) / norm - tone[c]) * step;
                channels[c][i] = tone[c];
            }
            w = (w + 1) % lines[0].length();
        }
    }
};
} // namespace lvplain
