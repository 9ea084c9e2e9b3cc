/*
 * Shifts pitch by sweeping a read position through a short delay line, and builds two reverbs on
 * juce::Reverb. The shimmer is a loop across blocks: the input plus the feedback saved from the
 * last block goes through tanh and the reverb, and the shifter turns the result into the feedback
 * for the next block. Pitch does the same shifting itself, with its feedback one sample long
 * instead of one block. All the units work in place, and prepare must come first, as it sizes the
 * lines and clears what they carry over.
 */
#pragma once

#include "PlainUnitParts.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// The pitch unit, the two reverbs around the framework's reverb and the shifter in the shimmer's
// loop, one sample at a time in the order of their definitions.
namespace lvplain
{
// Two windowed taps sweeping through a short delay line, half a window apart.
struct Shifter
{
    Ring ring;
    int w = 0;
    double phase = 0.0;
    void prepare(double rate)
    {
        ring.size(static_cast<int>(std::floor(rate * 0.135)) + 8);
        w = 0;
        phase = 0.0;
    }
    float process(float input, float ratio, float window)
    {
        // At least 16 samples, so the division below stays bounded, and at most four less than the
        // line, so the farthest read stays inside it.
        const double W = window < 16.0f ? 16.0 : std::min(static_cast<double>(window), ring.length() - 4.0);
        ring.at(w) = input;
        // At ratio 0.5 the delay grows by half a sample per sample, so the read moves at half
        // speed. Above 1 the phase falls instead, and the floor brings it back into 0..1.
        phase += (1.0 - ratio) / W;
        phase -= std::floor(phase);
        const double phase2 = phase + 0.5 - std::floor(phase + 0.5);
        // The sine weights hide each tap's jump at its wrap. Their sum is 1 when one tap is silent
        // and about 1.41 when both are equal.
        const float out = ring.read(w, W * phase + 1.0) * std::sin(kPi * static_cast<float>(phase))
                        + ring.read(w, W * phase2 + 1.0) * std::sin(kPi * static_cast<float>(phase2));
        w = (w + 1) % ring.length();
        return out;
    }
};

// Per side a delay-line shifter with saturated feedback, the sides detuned apart; left first.
struct Pitch : Unit
{
    double rate = 48000.0;
    Ring rings[2];
    // One index per side, because the whole left block runs before the right begins and would have
    // moved a shared index on by n.
    int w[2] {};
    double phase[2] {};
    float last[2] {};
    void prepare(double r) override
    {
        rate = r;
        for (int c = 0; c < 2; ++c)
        {
            rings[c].size(static_cast<int>(std::floor(r * 0.135)) + 8);
            w[c] = 0;
            phase[c] = 0.0;
            last[c] = 0.0f;
        }
    }
    void process(float* left, float* right, int n, const Values& p, const Values&, int variant,
                 const mqe::FxContext&) override
    {
        const float semitones[4] = { -12.0f, 12.0f, 7.0f, -7.0f };
        const float ratio = std::exp2(semitones[variant] / 12.0f);
        // The sides are detuned by p[3] cents in opposite directions, left down and right up.
        const float ratios[2] = { ratio * std::exp2(-p[3] / 1200.0f), ratio * std::exp2(p[3] / 1200.0f) };
        const auto window = static_cast<float>(rate * p[1] * 0.001); // a float window, as the shifter takes it
        const double W = window < 16.0f ? 16.0 : std::min(static_cast<double>(window), rings[0].length() - 4.0);
        float* channels[2] = { left, right };
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float x = channels[c][i];
                // Uses the shifted output of the previous sample, saturated so that the loop stays
                // bounded.
                rings[c].at(w[c]) = std::tanh(last[c] * p[2] + x);
                phase[c] += (1.0 - ratios[c]) / W;
                phase[c] -= std::floor(phase[c]);
                const double phase2 = phase[c] + 0.5 - std::floor(phase[c] + 0.5);
                last[c] = rings[c].read(w[c], W * phase[c] + 1.0) * std::sin(kPi * static_cast<float>(phase[c]))
                        + rings[c].read(w[c], W * phase2 + 1.0) * std::sin(kPi * static_cast<float>(phase2));
                w[c] = (w[c] + 1) % rings[c].length();
                channels[c][i] = x * (1.0f - p[0]) + last[c] * p[0];
            }
    }
};

struct Shimmer : Unit
{
    double rate = 48000.0;
    juce::Reverb reverb;
    Shifter shifters[2];
    // One block of shifted output per side, so n must not exceed 32. Sample i of a block feeds
    // sample i of the next, which makes the block length the loop's delay.
    std::array<float, 32> feedback[2] {};
    void prepare(double r) override
    {
        rate = r;
        reverb.setSampleRate(r);
        reverb.reset();
        for (Shifter& s : shifters)
            s.prepare(r);
        feedback[0].fill(0.0f);
        feedback[1].fill(0.0f);
    }
    void process(float* left, float* right, int n, const Values& p, const Values&, int variant,
                 const mqe::FxContext&) override
    {
        juce::Reverb::Parameters settings;
        settings.roomSize = p[0];
        settings.damping = p[3];
        // JUCE multiplies the wet level by 3, so a third gives unity. The dry level is zero
        // because the dry signal is added back at the end.
        settings.wetLevel = 1.0f / 3.0f;
        settings.dryLevel = 0.0f;
        settings.width = 1.0f;
        settings.freezeMode = 0.0f;
        reverb.setParameters(settings);
        // Variant 1 shifts up by a fifth, seven semitones, and the others by an octave.
        const float ratio = variant == 1 ? 1.4983071f : 2.0f, window = static_cast<float>(rate * 0.05);
        const float fb = p[1], wet = p[2];
        // A separate buffer, since the untouched input in the channels is still needed for the
        // final mix.
        float out[2][32];
        float* channels[2] = { left, right };
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                out[c][i] = std::tanh(feedback[c][static_cast<std::size_t>(i)] * fb + channels[c][i]);
        reverb.processStereo(out[0], out[1], n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                // Runs on the reverb's output alone, before the wet setting, so p[2] changes what
                // is heard but not the loop.
                feedback[c][static_cast<std::size_t>(i)] = shifters[c].process(out[c][i] * 0.1f, ratio, window);
                channels[c][i] = channels[c][i] * (1.0f - 0.5f * wet) + out[c][i] * wet * 1.2f;
            }
    }
};

struct Reverb : Unit
{
    juce::Reverb reverb;
    void prepare(double r) override
    {
        reverb.setSampleRate(r);
        reverb.reset();
    }
    void process(float* left, float* right, int n, const Values& p, const Values&, int, const mqe::FxContext&) override
    {
        juce::Reverb::Parameters settings;
        settings.roomSize = p[0];
        settings.damping = p[1];
        settings.wetLevel = p[3];
        // The dry part drops only to half its setting at full wet.
        settings.dryLevel = 1.0f - 0.5f * p[3];
        settings.width = p[2];
        settings.freezeMode = 0.0f;
        reverb.setParameters(settings);
        reverb.processStereo(left, right, n);
    }
};
} // namespace lvplain
