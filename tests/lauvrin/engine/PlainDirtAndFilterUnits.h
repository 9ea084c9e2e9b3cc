/*
 * Works out five effects straight from their formulas: each unit takes a stereo block, overwrites
 * it in place and keeps its filter states, phases and delay lines in members, so that one block
 * continues the last. Before the first block, prepare has to run: it clears that state and, where
 * a unit depends on the sample rate, stores it; the comb's lines also get their length there. The
 * settings in p are physical quantities such as decibels, hertz or octaves, and variant picks a
 * mode where a unit has several. The swept units step their phase once per sample, before either
 * side is worked out, so both sides see the same moment of the sweep.
 */
#pragma once

#include "PlainUnitParts.h"

// The distortions, the swept filter, the comb and the phaser, each one sample at a time in the order of its
// definition, with the C library's functions.
namespace lvplain
{
struct Drive : Unit
{
    double rate = 48000.0;
    float tone[2] {};
    void prepare(double r) override
    {
        rate = r;
        tone[0] = tone[1] = 0.0f;
    }
    void process(float* left, float* right, int n, const Values& p, const Values&, int, const mqe::FxContext&) override
    {
        // At -100 dB or below the gain is exactly zero instead of a tiny factor; above that 20 dB
        // gives 10.
        const float gain = p[0] > -100.0f ? std::pow(10.0f, p[0] / 20.0f) : 0.0f;
        const float step = onePoleStep(p[1], rate), bias = p[2], clip = p[3];
        // What the shaper below returns for silence, blended by the same clip amount; subtracting
        // it maps zero input to zero output, where the bias would otherwise leave a constant
        // offset.
        const float offset = std::tanh(bias) * (1.0f - clip) + std::clamp(bias, -1.0f, 1.0f) * clip;
        float* channels[2] = { left, right };
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
            {
                const float u = channels[c][i] * gain + bias;
                // Clip fades from the soft curve to the hard one: without bias, u = 2 gives 0.964
                // at clip 0 and 1 at clip 1.
                const float s = std::tanh(u) + (std::clamp(u, -1.0f, 1.0f) - std::tanh(u)) * clip - offset;
                tone[c] += (s - tone[c]) * step;
                channels[c][i] = tone[c] * 0.6f;
            }
    }
};

struct Crusher : Unit
{
    float held[2] {};
    double counter = 1.0; // kept in double: a float count drifts off the hold period over a long run
    void prepare(double) override
    {
        held[0] = held[1] = 0.0f;
        // Starting full makes the very first sample a capture, so the zeros in held are not heard.
        // With a hold of 4 the captures fall on samples 0, 3, 7 and 11.
        counter = 1.0;
    }
    void process(float* left, float* right, int n, const Values& p, const Values&, int, const mqe::FxContext&) override
    {
        // Grid lines per unit of amplitude: 8 bits give 128, so samples round to multiples of
        // 1/128.
        const float step = std::exp2(p[0] - 1.0f), mix = p[2];
        // A hold below one sample counts as one, which keeps the advance at 1 or less, so a single
        // subtraction per sample is enough.
        const double advanceBy = 1.0 / std::max(static_cast<double>(p[1]), 1.0);
        for (int i = 0; i < n; ++i)
        {
            counter += advanceBy;
            if (counter >= 1.0)
            {
                counter -= 1.0;
                held[0] = std::round(left[i] * step) / step;
                held[1] = std::round(right[i] * step) / step;
            }
            left[i] += (held[0] - left[i]) * mix;
            right[i] += (held[1] - right[i]) * mix;
        }
    }
};

struct Fold : Unit
{
    double rate = 48000.0;
    float tone[2] {};
    void prepare(double r) override
    {
        rate = r;
        tone[0] = tone[1] = 0.0f;
    }
    void process(float* left, float* right, int n, const Values& p, const Values&, int, const mqe::FxContext&) override
    {
        const float gain = p[0], bias = p[1], mix = p[2], step = onePoleStep(p[3], rate), rest = std::sin(bias);
        float* channels[2] = { left, right };
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float x = channels[c][i];
                // The sine turns loud input back on itself: with gain 2 and no bias, x = 0.5 gives
                // sin(1.5) = 0.997 but x = 1 only sin(3) = 0.14. Taking off rest removes the
                // offset that the bias adds.
                tone[c] += (std::sin(gain * x * 1.5f + bias) - rest - tone[c]) * step;
                channels[c][i] = x * (1.0f - mix) + tone[c] * 0.7f * mix;
            }
    }
};

// The state-variable filter in trapezoidal form, its cutoff swept by a sine, the right side a
// quarter cycle ahead.
struct Filter : Unit
{
    double rate = 48000.0, phase = 0.0;
    float s1[2] {}, s2[2] {};
    void prepare(double r) override
    {
        rate = r;
        phase = 0.0;
        s1[0] = s1[1] = s2[0] = s2[1] = 0.0f;
    }
    void process(float* left, float* right, int n, const Values& p, const Values&, int variant,
                 const mqe::FxContext&) override
    {
        // The damping is the reciprocal of the resonance, so p[1] must not be zero.
        const float k = 1.0f / p[1], sr = static_cast<float>(rate);
        float* channels[2] = { left, right };
        for (int i = 0; i < n; ++i)
        {
            phase = advance(phase, p[2] / rate);
            for (int c = 0; c < 2; ++c)
            {
                const float fc = p[0] * std::exp2(sine(phase, c == 0 ? 0.0 : 0.25) * p[3]);
                // The cutoff stays between 20 Hz and 0.45 of the rate, because the tangent grows
                // without bound towards half the rate.
                const float g = fc < 20.0f ? std::tan(kPi * 20.0f / sr) : std::tan(kPi * std::min(fc, 0.45f * sr) / sr);
                const float a = 1.0f / (1.0f + g * (g + k));
                const float x = channels[c][i];
                // Solves both integrators for the current sample at once, from their old states;
                // the states may only move on after band and low are both known.
                const float band = a * s1[c] + g * a * (x - s2[c]);
                const float low = s2[c] + g * band;
                s1[c] = 2.0f * band - s1[c];
                s2[c] = 2.0f * low - s2[c];
                // Variant 0 is the low-pass, 1 the band-pass, and the rest give the high-pass,
                // which is what remains of the input.
                channels[c][i] = variant == 0 ? low : (variant == 1 ? band * 1.6f : x - k * band - low);
            }
        }
    }
};

// A feedback comb per side whose pitch drifts on a 0.3 Hz sine; the right side 1.2 % higher.
struct Comb : Unit
{
    double rate = 48000.0, phase = 0.0;
    Ring lines[2];
    int w = 0;
    void prepare(double r) override
    {
        rate = r;
        // Room for a period of about 50 Hz: at 48 kHz the line has 968 samples and the longest
        // delay is 964.
        for (Ring& line : lines)
            line.size(static_cast<int>(std::floor(r / 50.0)) + 8);
        phase = 0.0;
        w = 0;
    }
    void process(float* left, float* right, int n, const Values& p, const Values&, int variant,
                 const mqe::FxContext&) override
    {
        // Resonant peaks grow as 1 / (1 - |feedback|), so the wet gain shrinks to match: 1.6 at no
        // feedback, 0.16 at 0.9. Variant 1 only flips the sign of the feedback.
        const float fb = variant == 1 ? -p[1] : p[1], mix = p[2], wet = (1.0f - std::abs(p[1])) * 1.6f, depth = p[3] * 0.03f;
        const float sr = static_cast<float>(rate), longest = static_cast<float>(lines[0].length() - 4);
        float* channels[2] = { left, right };
        for (int i = 0; i < n; ++i)
        {
            phase = advance(phase, 0.3 / rate);
            const float f = p[0] * (1.0f + depth * sine(phase));
            const float delays[2] = { std::clamp(sr / f, 2.0f, longest), std::clamp(sr / (f * 1.012f), 2.0f, longest) };
            for (int c = 0; c < 2; ++c)
            {
                const float x = channels[c][i];
                const float y = lines[c].read(w, delays[c]) * fb + x;
                // Only the stored value is saturated, which bounds the loop; the output takes y
                // itself.
                lines[c].at(w) = std::tanh(y);
                channels[c][i] = x * (1.0f - mix) + y * wet * mix;
            }
            w = (w + 1) % lines[0].length();
        }
    }
};

// A cascade of first-order all-passes swept around a centre, with saturated feedback.
struct Phaser : Unit
{
    double rate = 48000.0, phase = 0.0;
    float stages[2][8] {}, last[2] {};
    void prepare(double r) override
    {
        rate = r;
        phase = 0.0;
        for (int c = 0; c < 2; ++c)
        {
            last[c] = 0.0f;
            std::fill(stages[c], stages[c] + 8, 0.0f);
        }
    }
    void process(float* left, float* right, int n, const Values& p, const Values&, int variant,
                 const mqe::FxContext&) override
    {
        // The stage arrays hold 8, the largest count chosen here.
        const int count = variant < 0 ? 4 : (variant == 0 ? 4 : (variant == 1 ? 6 : 8));
        const float octaves = p[1] * 2.0f, fb = p[2], centre = p[3], sr = static_cast<float>(rate);
        float* channels[2] = { left, right };
        for (int i = 0; i < n; ++i)
        {
            phase = advance(phase, p[0] / rate);
            for (int c = 0; c < 2; ++c)
            {
                const float fc = centre * std::exp2(sine(phase, c == 0 ? 0.0 : 0.25) * octaves);
                // Limiting the centre to 0.4 of the rate keeps w below a quarter turn, where the
                // tangent is still finite and positive.
                const float w = fc < 40.0f ? kPi * 40.0f / sr : kPi * std::min(fc, 0.4f * sr) / sr;
                const float t = std::tan(w);
                const float a = (t - 1.0f) / (t + 1.0f);
                const float x = channels[c][i];
                float in = std::tanh(last[c] * fb + x);
                for (int s = 0; s < count; ++s)
                {
                    const float y = a * in + stages[c][s];
                    // The new state needs the stage's input as well as its output, so in may be
                    // replaced only afterwards.
                    stages[c][s] = in - a * y;
                    in = y;
                }
                last[c] = in;
                // Adding the dry signal makes the notches: the two cancel where the cascade has
                // turned the phase by half a cycle.
                channels[c][i] = (x + in) * 0.65f;
            }
        }
    }
};
} // namespace lvplain
